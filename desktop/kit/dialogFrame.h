#pragma once

// The frame every operation dialog shares: centred once on its parent, not
// resizable, a column of content with the button row at the bottom, buttons
// right-aligned and measured from their labels. Return clicks the confirming
// button, Escape and closing the window cancel (see glimra::ui::Dialog).
// exec returns 1 for the confirming button, else 0.

#include "glimra/common/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glimra::ui {
class Dialog;
class FlexLayout;
class PushButtonStyle;
class Widget;
class Window;
}

namespace vantor::desktop {

/** The height of a dialog's button row: the UI 700/12 line height, rounded, plus 16. */
int dialogButtonHeight();

/** The width of a dialog button: its label in UI 700/12, plus 1.5 truncated, plus 24. */
int dialogButtonWidth(std::string_view label);

/** A width x height client rectangle centred on the parent window, wholly on its display (see Dialog::centredOn). */
glimra::ui::Rect centredDialogRect(const glimra::ui::Window* parent, int width, int height);

/** Makes the dialog fixed-size. Call from the constructor, before building the content. */
void prepareDialogFrame(glimra::ui::Dialog& dialog);

/** The dialog column: padding 20, 20, 16, 20, items stretched, the gap given. */
std::unique_ptr<glimra::ui::FlexLayout> makeDialogColumn(std::int32_t gap);

/** The key a dialog button answers besides its click. */
enum class DialogButtonRole {
    none,
    confirm, // Return: the dialog's default button
    cancel,  // Escape
};

struct DialogButton {
    std::string label;
    std::shared_ptr<glimra::ui::PushButtonStyle> style;
    std::function<void()> onClick;
    DialogButtonRole role = DialogButtonRole::none;
};

/**
 * The flexible spacer and the row of right-aligned buttons that close every
 * dialog column, added to `column`; the buttons with a role become the
 * dialog's default and cancel buttons. Returns the row.
 */
glimra::ui::Widget* addDialogButtons(glimra::ui::Dialog& dialog, glimra::ui::FlexLayout& column,
    std::vector<DialogButton> buttons);

/** The label of a dialog text in the UI family: a weight, a size and a palette colour. */
std::unique_ptr<glimra::ui::Widget> makeDialogText(std::string text, int weight, float size, std::uint32_t color);

/**
 * A dialog's sentence that names what the user chose (a branch, tag, remote,
 * stash, path or file), in the UI family. However long the name, nothing of
 * it is cut: the sentence wraps to the dialog's column at spaces, else after a
 * path separator, else inside the name (wrapText), and the dialog grows.
 */
struct DialogSentence {
    std::string text;
    int weight = 400;
    float size = 13;
};

/**
 * centredDialogRect for a dialog that is `height` high while its sentence takes
 * one line, grown by the height of the sentence's further lines (and cut, like
 * any dialog, to its display).
 */
glimra::ui::Rect centredDialogRect(const glimra::ui::Window* parent, int width, int height,
    const DialogSentence& sentence);

/**
 * The sentence's label for a dialog placed by centredDialogRect with that
 * `height`: its lines, wrapped to the dialog's column, are its text, and it is
 * as tall as they are. When the display cut the dialog shorter than it asked,
 * the lines scroll in the room left to them, so the buttons stay in the dialog.
 */
std::unique_ptr<glimra::ui::Widget> makeDialogSentence(const DialogSentence& sentence, std::uint32_t color,
    const glimra::ui::Dialog& dialog, int height);

} // namespace vantor::desktop
