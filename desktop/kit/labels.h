#pragma once

// Text pieces every page is made of: labels sized to their text, flat text
// buttons and the section header of the form pages.

#include "glimra/common/geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace glimra::ui {
class Font;
class Label;
class LabelStyle;
class PushButton;
class Widget;
}

namespace vantor::desktop {

/**
 * The size of one line of text: (truncate(advance + 1.5), truncate(descent - ascent + 0.5)),
 * the preferred size of every text widget of the kit.
 */
glimra::ui::Size measureTextSize(std::string_view text, const glimra::ui::Font& font);

/** A label drawn by `style`, whose preferred size is the text measured in `font` (pass the style's font). */
std::unique_ptr<glimra::ui::Label> makeLabel(std::string text, std::shared_ptr<glimra::ui::LabelStyle> style,
    const glimra::ui::Font& font);

/** makeLabel with a new style of that colour and font. */
std::unique_ptr<glimra::ui::Label> makeStyledLabel(std::string text, std::uint32_t color, const glimra::ui::Font& font);

/** makeStyledLabel in the UI font of `size`, bold or regular. */
std::unique_ptr<glimra::ui::Label> makeTextLabel(std::string text, std::uint32_t colour, float size, bool bold);

/**
 * A borderless, transparent button exactly as large as its text; only the
 * hover colours are set.
 */
std::unique_ptr<glimra::ui::PushButton> makeLinkButton(const std::string& text, const glimra::ui::Font& font,
    std::uint32_t textColor, std::uint32_t hoverBackground, std::uint32_t hoverText);

/** The line above a group of form fields: bold caption, optional description, and a tag at the right edge. */
std::unique_ptr<glimra::ui::Widget> makeSectionHeader(std::string title, std::string description, std::string tag);

} // namespace vantor::desktop
