/*
 * Paints file rows on top of the base tree style: highlight, disclosure mark for items with
 * children, then a label that is either a status badge with its path or an icon with plain text.
 * Both paintItem versions work out an x position and hand it to the shared paintLabel, so a
 * staging row differs just by the column before its label. The painting methods store nothing. The
 * staging style looks up each row's item in the attached StagingTreeView, and with no view
 * attached it leaves that column blank.
 */
#include "desktop/changes/fileStatusTreeStyle.h"

#include "desktop/changes/stagingTreeView.h"
#include "desktop/kit/activitySpinner.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/image.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace vantor::desktop {

using namespace glimra::ui;
using namespace glimra::ui::styleSupport;
namespace gfx = glimra::gfx;

FileStatusTreeStyle::FileStatusTreeStyle(gfx::Color background, gfx::Color textColor, gfx::Color selectedBackground,
    gfx::Color selectedTextColor, gfx::Color hoverBackground, gfx::Color disclosureColor, float rowHeight,
    float indent, float iconSize, float spacing, float disclosureSize, float paddingLeft, const Font& font,
    std::uint32_t addedColor, std::uint32_t deletedColor, std::uint32_t modifiedColor, std::uint32_t renamedColor,
    std::uint32_t otherColor, const Font& statusFont)
    : TreeViewStyle(background, textColor, selectedBackground, selectedTextColor, hoverBackground, disclosureColor,
          rowHeight, indent, iconSize, spacing, disclosureSize, paddingLeft, font)
    , addedColor(addedColor)
    , deletedColor(deletedColor)
    , modifiedColor(modifiedColor)
    , renamedColor(renamedColor)
    , otherColor(otherColor)
    , statusFont(statusFont)
{
}

std::uint32_t FileStatusTreeStyle::statusColor(char status) const
{
    // A letter without a case of its own, such as 'T' or 'U', gets otherColor, so an unexpected
    // status still shows a badge.
    switch (status) {
    case 'A': return addedColor;
    case 'D': return deletedColor;
    case 'M': return modifiedColor;
    case 'R':
    case 'C': return renamedColor;
    default: return otherColor;
    }
}

std::optional<char> FileStatusTreeStyle::statusLetter(std::string_view text)
{
    // Three bytes are the least that paintLabel's substr(3) can cut off: "M  a" gives 'M' and the
    // path "a", while "src/a.cpp" fails on its first byte and is drawn without a badge.
    if (text.size() < 3 || text[0] < 'A' || text[0] > 'Z' || text[1] != ' ')
        return std::nullopt;
    return text[0];
}

void FileStatusTreeStyle::paintItem(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect,
    bool hovered) const
{
    paintRowHighlight(canvas, rowRect, row.selected, hovered);
    const float x = float(row.depth) * indent + paddingLeft;
    if (row.hasChildren)
        paintDisclosure(canvas, row, rowRect, x);
    paintLabel(canvas, row, rowRect, x + disclosureSize + spacing);
}

void FileStatusTreeStyle::paintLabel(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, float x) const
{
    if (!canvas)
        return;
    if (const std::optional<char> letter = statusLetter(row.text)) {
        const std::uint32_t colour = statusColor(*letter);
        // Centres the badge in the row: a rowHeight of 24 leaves 24 - 18 = 6, so it starts 3 below
        // the row's top.
        const float top = float(rowRect.top) + (rowHeight - badgeSize) * 0.5f;
        canvas->drawRoundRect({ x, top, x + badgeSize, top + badgeSize }, 4, 4, fillPaint(gfx::withAlpha(colour, 45), true));
        // Views the letter inside row.text, so measuring and drawing use the same single byte
        // without a copy.
        const std::string_view letterText(&row.text[0], 1);
        const float letterX = x + (badgeSize - TextMeasurer(statusFont).advance(letterText)) * 0.5f;
        drawText(canvas, letterText, statusFont, letterX,
            centredBaseline(fontMetrics(statusFont), float(rowRect.top), rowHeight), colour);
        // The copy keeps the row's other look fields, such as selected, so the path is painted
        // like any row text and just the three prefix bytes are gone.
        TreeRowLook rest = row;
        rest.text = row.text.substr(3);
        paintText(canvas, rest, rowRect, x + badgeSize + badgeTextGap);
        return;
    }
    // Without a valid icon no space is reserved and the text starts at x itself.
    float textX = x;
    if (row.icon && row.icon->isValid()) {
        paintIcon(canvas, row, rowRect, textX);
        textX += iconSize + spacing;
    }
    paintText(canvas, row, rowRect, textX);
}

StagingTreeStyle::StagingTreeStyle(const FileStatusTreeStyle& base, float checkBoxSize, float checkBoxGap,
    std::uint32_t checkBoxBorder, std::uint32_t checkMarkColor, std::uint32_t checkBoxFill,
    std::uint32_t spinnerTrackColor, std::uint32_t spinnerArcColor)
    : FileStatusTreeStyle(base)
    , checkBoxSize(checkBoxSize)
    , checkBoxGap(checkBoxGap)
    , checkBoxBorder(checkBoxBorder)
    , checkMarkColor(checkMarkColor)
    , checkBoxFill(checkBoxFill)
    , spinnerTrackColor(spinnerTrackColor)
    , spinnerArcColor(spinnerArcColor)
{
}

void StagingTreeStyle::paintItem(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, bool hovered) const
{
    // Repeats the steps of the parent's paintItem instead of calling it, because that would paint
    // the label where the check box belongs.
    paintRowHighlight(canvas, rowRect, row.selected, hovered);
    float x = float(row.depth) * indent + paddingLeft;
    if (row.hasChildren)
        paintDisclosure(canvas, row, rowRect, x);
    // StagingTreeView::onItemPressed computes this same x for its hit test; change both together,
    // or presses miss the drawn box.
    x += disclosureSize + spacing;
    const float boxTop = float(rowRect.top) + (rowHeight - checkBoxSize) * 0.5f;
    // Rows start at y = row × rowHeight in the tree's content.
    const TreeView::Item* item = m_view ? m_view->itemAtRow(std::size_t(float(rowRect.top) / rowHeight + 0.5f)) : nullptr;
    // A non-null item implies a non-null m_view, so the view needs no test of its own here. Busy
    // is asked first, so the spinner replaces the box.
    if (canvas && item && m_view->isItemBusy(item)) {
        drawActivitySpinner(*canvas, x + checkBoxSize * 0.5f, boxTop + checkBoxSize * 0.5f, checkBoxSize,
            m_view->spinnerPhase(), spinnerTrackColor, spinnerArcColor);
    } else if (item && m_view->isItemCheckable(item)) {
        paintCheckBox(canvas, x, boxTop, m_view->itemCheckState(item));
    }
    // The label moves past the box column even when neither box nor spinner was drawn, which keeps
    // labels of equal depth aligned.
    paintLabel(canvas, row, rowRect, x + checkBoxSize + checkBoxGap);
}

void StagingTreeStyle::paintCheckBox(gfx::Canvas* canvas, float x, float y, int state) const
{
    if (!canvas)
        return;
    const float s = checkBoxSize;
    const gfx::RectF box { x, y, x + s, y + s };
    if (state == 0) {
        canvas->drawRoundRect(box, 3, 3, strokePaint(checkBoxBorder, 1.5f, true));
        return;
    }
    canvas->drawRoundRect(box, 3, 3, fillPaint(checkBoxFill, true));
    gfx::Path mark;
    // The points are fractions of the box side, so the mark scales with it: at 16 the tick runs
    // from (3.84, 8.32) over (6.72, 11.52) to (12.48, 4.8). A state other than 0 and 2 gets the
    // dash.
    if (state == 2)
        mark.moveTo(x + 0.24f * s, y + 0.52f * s).lineTo(x + 0.42f * s, y + 0.72f * s).lineTo(x + 0.78f * s, y + 0.30f * s);
    else
        mark.moveTo(x + 0.26f * s, y + 0.5f * s).lineTo(x + 0.74f * s, y + 0.5f * s);
    gfx::Paint pen = strokePaint(checkMarkColor, 2, true);
    pen.setStrokeCap(gfx::StrokeCap::Round);
    pen.setStrokeJoin(gfx::StrokeJoin::Round);
    canvas->drawPath(mark, pen);
}

} // namespace vantor::desktop
