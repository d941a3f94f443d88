#pragma once

// Whether a painted diff viewer shows where a changed line changes. The old
// and the new line of a paired change row differ only from where the change
// starts: painted from the same column, their ink (the pixels unlike their
// row's background) is alike up to there. Where the two differ in what shows
// of their text columns, the change shows; where the columns cut both lines
// before the change, or the viewer leaves the rows out of view, it does not.
// Side by side or unified, wherever the viewer put the two lines.

#include "diff/diffViewerWidget.h"
#include "glimra/gfx/bitmap.h"
#include "tests/support/tabbedSource.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace vantor::testing {

/**
 * Empty when the change of the viewer's first paired change row shows, else
 * what hides it. The row must be the first of its change block; `picture` is
 * the viewer's window's, painted after the viewer was laid out. The viewer
 * shows connector bands, as the pages show it: word highlights would paint
 * both lines' changed words over alike.
 */
inline std::string hiddenChange(const glimra::gfx::Bitmap& picture, const vantor::diff::DiffViewerWidget& viewer)
{
    using vantor::diff::DiffRow;
    using Layout = vantor::diff::DiffViewerWidget::Layout;
    if (viewer.viewMode() != vantor::diff::DiffViewerWidget::Bands)
        return "the viewer highlights words";
    const auto& rows = viewer.rows();
    const auto paired = std::ranges::find_if(rows, [](const DiffRow& row) { return row.kind == DiffRow::Change; });
    if (paired == rows.end() || !paired->hasOld || !paired->hasNew)
        return "no paired change row";
    const int row = int(paired - rows.begin());
    const auto& colours = viewer.colors();
    const int gutter = colours.gutterWidth;
    struct Line {
        int row;       // the viewer's row
        int backgroundX; // a gutter pixel that shows the row's own background
        int textX;
        int textRight;
    };
    Line lines[2];
    if (viewer.layout() == Layout::SideBySide) {
        const int middle = viewer.viewMode() == vantor::diff::DiffViewerWidget::Bands ? colours.bandWidth : 1;
        const int text = std::max(0, (viewer.width() - middle - 2 * gutter) / 2);
        lines[0] = { row, 2, gutter, gutter + text };
        lines[1] = { row, gutter + text + middle + 2, 2 * gutter + text + middle, viewer.width() };
    } else {
        std::size_t oldLines = 0; // the block's old lines come first, each on a row of its own
        for (auto at = paired; at != rows.end() && at->kind == DiffRow::Change; ++at)
            oldLines += at->hasOld;
        lines[0] = { row, 2, 2 * gutter, viewer.width() };
        lines[1] = { row + int(oldLines), 2, 2 * gutter, viewer.width() };
    }
    const glimra::ui::Rect shown = vantor::test::shownArea(viewer);
    const glimra::ui::Point origin = viewer.windowPosition();
    const int h = viewer.rowHeight();
    const int columnWidth = std::min(lines[0].textRight - lines[0].textX, lines[1].textRight - lines[1].textX);
    for (const Line& line : lines) {
        const glimra::ui::Rect area = glimra::ui::Rect::fromXYWH(origin.x + line.textX, origin.y + line.row * h, columnWidth, h);
        if (area.intersected(shown) != area)
            return "the changed line's row is out of view";
    }
    const auto ink = [&](const Line& line, int x, int y) {
        const int top = origin.y + line.row * h;
        const auto background = picture.pixel(origin.x + line.backgroundX, top + h / 2);
        return picture.pixel(origin.x + line.textX + x, top + y) != background;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < columnWidth; ++x)
            if (ink(lines[0], x, y) != ink(lines[1], x, y))
                return "";
    std::ostringstream hidden;
    hidden << "the old and the new line paint alike in their " << columnWidth << " px: the change is cut off ("
           << (viewer.layout() == Layout::SideBySide ? "side by side" : "unified") << ", " << viewer.width() << " px wide)";
    return hidden.str();
}

} // namespace vantor::testing
