#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace glimra::ui {
class Font;
class TextField;
}

namespace vantor::desktop {

/**
 * One line of read-only text the user can select and copy: a text field
 * without frame, background or caret, sized to its text, with a context menu
 * "Select All" / "Copy". Left out of the Tab chain; a click focuses it. Text
 * wider than the field shows its beginning, at the right in right-to-left text.
 */
std::unique_ptr<glimra::ui::TextField> makeSelectableTextField(const std::string& text, std::uint32_t colour,
    const glimra::ui::Font& font);

} // namespace vantor::desktop
