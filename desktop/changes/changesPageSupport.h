#pragma once
// Builders shared by the changes page's files: its cards, labels and colours.

#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/diffViewerColors.h"
#include "diff/diffViewerColors.h"

#include <cstdint>
#include <memory>
#include <string>

namespace glimra::ui {
class FlexLayout;
class Label;
class TextField;
class TextFieldStyle;
class Widget;
}

namespace vantor::desktop {

struct Palette;
class RoundPanel;

/** The colour of a change's status letter ('A', 'C', 'R', 'D', 'M'; others neutral) in the lists and the tree. */
std::uint32_t statusLetterColour(const Palette& p, char status);
/** A label in the monospace family at 10.5 px. */
std::unique_ptr<glimra::ui::Label> makeSmallMonoLabel(const std::string& text, std::uint32_t colour);
/** Gives a label another text, and the size that text needs in the label's font. */
void setLabelText(glimra::ui::Label& label, std::string text);
/** A single-line field starting with `text` (not a placeholder), at most 1024 bytes. */
std::unique_ptr<glimra::ui::TextField> makeTextField(const char* text, std::shared_ptr<glimra::ui::TextFieldStyle> style);

/** The rounded card of the page's lists, tree and diff. */
std::unique_ptr<RoundPanel> makeChangesCard();
/** The card's column: padding 12 16 12 16, gap 8. */
std::unique_ptr<glimra::ui::FlexLayout> makeChangesCardLayout();
/** A card's header: a row, centred across, gap 8. */
std::unique_ptr<glimra::ui::FlexLayout> makeHeaderRowLayout();
/** Whether the window's keyboard focus lies in `widget` or below it. */
bool holdsFocus(const glimra::ui::Widget* widget);
/** The height of a row of the page's diff viewer. */
int diffRowHeight();


} // namespace vantor::desktop
