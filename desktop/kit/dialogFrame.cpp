/*
 * Sizes and assembles the parts of an operation dialog: window rectangle, column, wrapping
 * sentence and button row. A sentence is wrapped once by centredDialogRect() to grow the window
 * before it exists and again by makeDialogSentence() to fill it, so both must get the same
 * sentence and nominal height. addDialogButtons() goes last, because its spacer pushes the row
 * below whatever the column already holds.
 */
#include "desktop/kit/dialogFrame.h"

#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/dialog.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textWrap.h"

#include <algorithm>
#include <cmath>

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

Font buttonFont() { return uiFont(700, 12); }

// Serves both the column's padding and the wrapping width; if the two differed, lines would be
// wrapped for a width the label does not have.
constexpr int dialogSidePadding = 20;
constexpr int sentenceScrollBarRoom = 10; // the scroll bar is drawn over the text's right edge

struct WrappedSentence {
    std::vector<std::string> lines;
    int height = 0; // what a label of them needs; one line is as tall as any one-line label
};

WrappedSentence wrapDialogSentence(const DialogSentence& sentence, int textWidth)
{
    const Font font = uiFont(sentence.weight, sentence.size);
    WrappedSentence wrapped;
    wrapped.lines = wrapText(sentence.text, float(textWidth), TextMeasurer(font));
    const gfx::FontMetrics metrics = fontMetrics(font);
    // The ascent is negative, above the baseline, so subtracting it adds to the height.
    const float lineHeight = metrics.descent - metrics.ascent + metrics.leading;
    // With no lines, the unsigned size minus 1 would wrap round to a huge count.
    const std::size_t further = wrapped.lines.empty() ? 0 : wrapped.lines.size() - 1;
    // Rounded up once over the sum, so fractions do not pile up: a 20 high label, a line height of
    // 17.3 and three lines give 20 + ceil(34.6) = 55.
    wrapped.height = measureTextSize("", font).height + int(std::ceil(float(further) * lineHeight));
    return wrapped;
}

int dialogColumnWidth(int dialogWidth) { return std::max(0, dialogWidth - 2 * dialogSidePadding); }

std::string joinedSentenceLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

} // namespace

int dialogButtonHeight()
{
    const gfx::FontMetrics metrics = fontMetrics(buttonFont());
    // Adding 0.5 before truncating rounds to the nearest: 15.6 gives 16 + 16 = 32, 15.4 gives 31.
    return int(metrics.descent - metrics.ascent + 0.5f) + 16;
}

// The text keeps more than half a pixel to spare: an advance of 40.2 gives 41 + 24 = 65.
int dialogButtonWidth(std::string_view label) { return int(textAdvance(label, buttonFont()) + 1.5f) + 24; }

Rect centredDialogRect(const Window* parent, int width, int height) { return Dialog::centredOn(parent, { width, height }); }

void prepareDialogFrame(Dialog& dialog) { dialog.setResizable(false); }

std::unique_ptr<FlexLayout> makeDialogColumn(std::int32_t gap)
{
    auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, gap);
    column->setPadding(20, dialogSidePadding, 16, dialogSidePadding);
    return column;
}

Widget* addDialogButtons(Dialog& dialog, FlexLayout& column, std::vector<DialogButton> buttons)
{
    column.addWidget(std::make_unique<Widget>(), spacerItem());
    auto row = std::make_unique<Widget>();
    row->setPreferredSize({ 0, dialogButtonHeight() });
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    // Takes the free width, which pushes the buttons to the right.
    layout->addWidget(std::make_unique<Widget>(), spacerItem());
    for (auto& button : buttons) {
        const int width = dialogButtonWidth(button.label);
        auto push = std::make_unique<PushButton>(button.label, std::move(button.style));
        push->clicked.connect([onClick = std::move(button.onClick)](ButtonClickEvent&) { onClick(); });
        PushButton* added = layout->addWidget(std::move(push), fixedBasisItem(width));
        // The layout owns the button by now; the dialog gets only the plain pointer.
        if (button.role == DialogButtonRole::confirm)
            dialog.setDefaultButton(added);
        else if (button.role == DialogButtonRole::cancel)
            dialog.setCancelButton(added);
    }
    row->setLayout(std::move(layout));
    return column.addWidget(std::move(row), { .grow = 0, .shrink = 0, .alignSelf = AlignSelf::Stretch });
}

std::unique_ptr<Widget> makeDialogText(std::string text, int weight, float size, std::uint32_t color)
{
    return makeStyledLabel(std::move(text), color, uiFont(weight, size));
}

Rect centredDialogRect(const Window* parent, int width, int height, const DialogSentence& sentence)
{
    const int oneLine = measureTextSize("", uiFont(sentence.weight, sentence.size)).height;
    // `height` already holds one line, so only the excess is added: with 20 for one line and 55
    // wrapped, a 160 high dialog asks for 195.
    const int grown = wrapDialogSentence(sentence, dialogColumnWidth(width)).height - oneLine;
    return centredDialogRect(parent, width, height + grown);
}

std::unique_ptr<Widget> makeDialogSentence(const DialogSentence& sentence, std::uint32_t color, const Dialog& dialog,
    int height)
{
    const Font font = uiFont(sentence.weight, sentence.size);
    const int width = dialogColumnWidth(dialog.width());
    WrappedSentence wrapped = wrapDialogSentence(sentence, width);
    const int oneLine = measureTextSize("", font).height;
    // What the other content leaves for the sentence. With a height of 160 and one line at 20, the
    // rest takes 140: a dialog at its full 195 has exactly the 55 needed, one cut to 180 has 40
    // and scrolls.
    const int room = dialog.height() - (height - oneLine);
    if (wrapped.height <= room) {
        auto label = makeStyledLabel(joinedSentenceLines(wrapped.lines), color, font);
        label->setPreferredSize({ width, wrapped.height });
        return label;
    }
    // Wrapped again, narrower, to keep the words clear of the scroll bar. This can add lines, so
    // the label takes its height from the new wrap.
    wrapped = wrapDialogSentence(sentence, std::max(0, width - sentenceScrollBarRoom));
    auto label = makeStyledLabel(joinedSentenceLines(wrapped.lines), color, font);
    label->setGeometry({ 0, 0, std::max(0, width - sentenceScrollBarRoom), wrapped.height });
    auto view = std::make_unique<ScrollView>();
    view->setContent(std::move(label));
    // One line stays visible even when the room is smaller than that or negative.
    view->setPreferredSize({ width, std::max(oneLine, room) });
    return view;
}

} // namespace vantor::desktop
