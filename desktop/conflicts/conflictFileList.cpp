/*
 * Paints one row per conflict file and turns mouse and key input into a selected row. A press and
 * the navigation keys both end in selectIndex, which emits fileSelected, while setSelectedPath
 * moves the same selection silently. Hover and selection are row indexes with -1 for none, and a
 * change repaints just the row left and the row entered. Hit testing, painting and repaint
 * rectangles use the same pitch, height and top margin, so their arithmetic must change together.
 */
#include "desktop/conflicts/conflictFileList.h"

#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/event.h"
#include "glimra/ui/font.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra;
using namespace glimra::ui;

ConflictFileList::ConflictFileList(std::vector<ConflictFileRow> rows)
    : m_rows(std::move(rows))
{
}

ConflictFileList::~ConflictFileList() = default;

int ConflictFileList::rowAt(int y) const
{
    // Integer division rounds towards zero, so without this check y = 0 would give -6 / 32 = 0 and
    // hit row 0.
    if (y < topMargin)
        return -1;
    const int index = (y - topMargin) / rowPitch;
    // y = 36 leaves remainder 30 and falls into the gap below row 0; y = 38 gives 32 / 32 = 1, the
    // first pixel of row 1.
    if ((y - topMargin) % rowPitch >= rowHeight || index >= static_cast<int>(m_rows.size()))
        return -1;
    return index;
}

Rect ConflictFileList::rowRect(int index) const
{
    return { 0, rowPitch * index + topMargin, width(), rowPitch * index + topMargin + rowHeight };
}

void ConflictFileList::repaintRow(int index)
{
    if (index >= 0 && index < static_cast<int>(m_rows.size()))
        update(rowRect(index));
}

void ConflictFileList::setSelectedPath(const std::string& path)
{
    const auto found = std::ranges::find(m_rows, path, &ConflictFileRow::path);
    const int index = found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
    if (index == m_selectedIndex)
        return;
    // The exchange stores the new index and hands back the old one; repaintRow ignores -1, so this
    // also works when nothing was selected.
    repaintRow(std::exchange(m_selectedIndex, index));
    repaintRow(index);
}

void ConflictFileList::selectIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()) || index == m_selectedIndex)
        return;
    repaintRow(std::exchange(m_selectedIndex, index));
    repaintRow(index);
    // Emitted after the index has changed, so a slot that asks for selectedIndex() gets the new
    // row.
    fileSelected.emit(std::string(m_rows[static_cast<std::size_t>(index)].path));
}

void ConflictFileList::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    const Palette& palette = currentPalette();
    const Font font = uiFont(400, 12);
    const gfx::FontMetrics metrics = fontMetrics(font);
    const float centring = (metrics.ascent + metrics.descent) * -0.5f;
    if (m_rows.empty()) {
        drawText(canvas, "No merge changes", font, 24, 18 + centring, palette[13]);
        return;
    }
    const int last = static_cast<int>(m_rows.size()) - 1;
    // Limits the work to rows near the dirty area: top 40 and bottom 100 give 34 / 32 = 1 and 94 /
    // 32 = 2, so rows 1 and 2 are painted. Both ends are clamped to the last row.
    const int first = std::min(std::max(dirty.top - topMargin, 0) / rowPitch, last);
    const int end = std::min(std::max(dirty.bottom - topMargin, 0) / rowPitch, last);
    for (int i = first; i <= end; ++i) {
        const ConflictFileRow& row = m_rows[static_cast<std::size_t>(i)];
        const float y = static_cast<float>(rowPitch * i + topMargin);
        const bool selected = i == m_selectedIndex;
        if (selected || i == m_hoveredIndex)
            canvas->drawRect({ 0, y, static_cast<float>(width()), y + rowHeight }, gfx::Paint(palette[5]));
        if (selected)
            canvas->drawRect({ 0, y, 3, y + rowHeight }, gfx::Paint(palette[15]));
        gfx::Paint dot(row.conflicted ? palette[17] : palette[18]);
        dot.setAntiAlias(true);
        canvas->drawCircle(12, y + 15, 4, dot);
        drawText(canvas, row.path, font, 24, y + 15 + centring, selected || row.conflicted ? palette[11] : palette[13]);
    }
}

void ConflictFileList::mousePressEvent(MouseButtonPressEvent& event)
{
    const int index = rowAt(event.position().y);
    if (index < 0)
        return;
    setFocus(true);
    selectIndex(index);
    event.accept();
}

void ConflictFileList::mouseMoveEvent(MouseMoveEvent& event)
{
    // In a gap or below the last row this is -1, which clears the hover.
    const int index = rowAt(event.position().y);
    if (index == m_hoveredIndex)
        return;
    repaintRow(std::exchange(m_hoveredIndex, index));
    repaintRow(index);
}

void ConflictFileList::mouseLeaveEvent(MouseLeaveEvent&)
{
    if (m_hoveredIndex != -1)
        repaintRow(std::exchange(m_hoveredIndex, -1));
}

int ConflictFileList::pageRows() const
{
    // The nearest scroll view around the list sets the page size: a viewport 320 px high makes 10
    // rows. At least 1 keeps the page keys moving in a very low viewport.
    for (Widget* ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (auto* scroll = dynamic_cast<ScrollView*>(ancestor))
            return std::max(1, scroll->viewportRect().height() / rowPitch);
    return 10;
}

void ConflictFileList::keyPressEvent(KeyPressEvent& event)
{
    const int count = static_cast<int>(m_rows.size());
    const int current = std::max(m_selectedIndex, 0);
    int target = 0;
    switch (event.key()) {
    case Key::Up:
        target = std::max(m_selectedIndex - 1, 0);
        break;
    case Key::Down:
        target = std::min(current + 1, count - 1);
        break;
    case Key::Home:
        target = 0;
        break;
    case Key::End:
        target = count - 1;
        break;
    case Key::PageUp:
        target = std::max(current - pageRows(), 0);
        break;
    case Key::PageDown:
        target = std::min(current + pageRows(), count - 1);
        break;
    default:
        return Widget::keyPressEvent(event);
    }
    // In an empty list Home asks for row 0 and End for row -1; selectIndex refuses both. The
    // navigation keys are accepted even when the selection stays where it is.
    if (count > 0 || event.key() == Key::Home || event.key() == Key::End)
        selectIndex(target);
    event.accept();
}

} // namespace vantor::desktop
