/*
 * Paints stash tree rows whose text starts with a status letter as a tinted badge followed by the
 * rest of the text, and leaves other rows to the base style. The palette supplies the colours.
 */
#include "desktop/stashes/stashesLook.h"

#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/image.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

bool startsWithStashStatusLetter(std::string_view text)
{
    // The length is tested first, so text[1] exists. "M a.txt" matches, "README" does not.
    return text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ' ';
}

constexpr float statusBadgeSize = 16;

} // namespace

void StatusBadgeTreeStyle::paintItem(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, bool hovered) const
{
    if (!canvas)
        return;
    if (!startsWithStashStatusLetter(row.text))
        return TreeViewStyle::paintItem(canvas, row, rowRect, hovered);
    // Painted first, so that the badge and text lie on top of the highlight.
    paintRowHighlight(canvas, rowRect, row.selected, hovered);
    const float x = float(row.depth) * indent + paddingLeft;
    const gfx::Color letterColor = row.selected ? selectedTextColor : row.textColor.value_or(textColor);
    // Centres the badge in the row: with a row height of 28 it starts (28 - 16) / 2 = 6 below the
    // top.
    const float top = float(rowRect.top) + (rowHeight - statusBadgeSize) / 2;
    canvas->drawRoundRect(gfx::RectF { x, top, x + statusBadgeSize, top + statusBadgeSize }, 4, 4,
        styleSupport::fillPaint(gfx::withAlpha(letterColor, 0x33), true));
    const Font letterFont = monospaceFont(10.5f);
    const std::string_view letter = row.text.substr(0, 1);
    drawText(canvas, letter, letterFont, x + (statusBadgeSize - textAdvance(letter, letterFont)) / 2,
        centredBaseline(fontMetrics(letterFont), top, statusBadgeSize), letterColor);

    // A copy keeps the row's other properties while its text loses the letter and the spaces after
    // it: "M  a.txt" is painted as "a.txt", to the right of the badge.
    TreeRowLook rest = row;
    rest.text = row.text.substr(1);
    while (!rest.text.empty() && rest.text.front() == ' ')
        rest.text.remove_prefix(1);
    paintText(canvas, rest, rowRect, x + statusBadgeSize + spacing);
}

std::shared_ptr<StatusBadgeTreeStyle> makeStashTreeStyle(const Palette& p)
{
    return std::make_shared<StatusBadgeTreeStyle>(p[28], p[12], gfx::withAlpha(p[15], 0x38), p[11], p[6], p[13], 28.0f,
        16.0f, 16.0f, 8.0f, 0.0f, 6.0f, uiFont(400, 12.5f));
}


} // namespace vantor::desktop
