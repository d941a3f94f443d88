#pragma once

// Styles that pages and dialogs need beside the theme's, made from
// currentPalette at each call, and the application's fonts.

#include <array>
#include <cstdint>
#include <memory>

namespace glimra::ui {
class Font;
class LabelStyle;
class PushButtonStyle;
class SelectStyle;
class TextFieldStyle;
}

namespace vantor::desktop {

/** The UI family (empty family) at a weight and size, normal width, upright. */
glimra::ui::Font uiFont(int weight, float size);

/** "JetBrainsMono", weight 400, normal width, upright: hashes, paths, diff text, badges, keycaps. */
glimra::ui::Font monospaceFont(float size);

/** The theme's text field style. */
std::shared_ptr<glimra::ui::TextFieldStyle> makeTextFieldStyle();

/** The repository selector's select: raised surface, 40 high. */
std::shared_ptr<glimra::ui::SelectStyle> makeSelectStyle();

/** Muted captions: UI 700/11, UI 400/11 and monospace 11. */
std::shared_ptr<glimra::ui::LabelStyle> makeStrongCaptionStyle();
std::shared_ptr<glimra::ui::LabelStyle> makeCaptionStyle();
std::shared_ptr<glimra::ui::LabelStyle> makeMonoCaptionStyle();

/**
 * The label colour of a button filled with `fill`: white, but for a fill too
 * light for white to read on (the dark themes' danger pink, the amber accent),
 * where it is a near-black ink.
 */
std::uint32_t labelColorOnFill(std::uint32_t fill);

/** The confirming button of a dialog: its label on the accent (or the danger colour), darker when hovered. */
std::shared_ptr<glimra::ui::PushButtonStyle> makePrimaryButtonStyle();
std::shared_ptr<glimra::ui::PushButtonStyle> makeDangerButtonStyle();
/** The Cancel button of the operation dialogs. */
std::shared_ptr<glimra::ui::PushButtonStyle> makeSecondaryButtonStyle();

/**
 * The toolbar icon button's colours: [0] icon, [1] icon hovered, [2] icon
 * pressed, [3] hover background, [4] pressed background, [5] flash target.
 */
std::array<std::uint32_t, 6> toolbarIconButtonColors();

} // namespace vantor::desktop
