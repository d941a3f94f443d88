/*
 * Finds the visible rows the pager has not got yet and covers each unbroken run of them with a
 * band and a spinner. A change of the visible rows starts the timer if such a row is in view; each
 * tick checks again, and either turns the spinner and asks for a repaint or stops the timer. The
 * tick and the painting both take their row range from visibleRows.
 */
#include "desktop/historyPage/commitLoadingOverlay.h"

#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/kit/palette.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/virtualTableView.h"

#include <algorithm>

namespace vantor::desktop {

CommitLoadingOverlay::CommitLoadingOverlay(CommitPager* pager, glimra::ui::VirtualTableView* table)
    : m_pager(pager)
    , m_table(table)
{
    m_visibleRowsConnection = m_table->visibleRowsChanged.connect([this] { startIfNeeded(); });
    // Rows already in view may be pending, and no change of the visible rows need follow to report
    // them.
    startIfNeeded();
}

// The timer's callback holds this object's address, so a running timer must stop before the object
// goes.
CommitLoadingOverlay::~CommitLoadingOverlay()
{
    if (m_timerRunning) {
        if (auto* app = glimra::ui::Application::instance())
            app->platform().stopAnimationTimer(timerKey());
    }
}

std::optional<CommitLoadingOverlay::VisibleRows> CommitLoadingOverlay::visibleRows(int viewportHeight) const
{
    if (!m_pager || !m_table || !m_table->style() || !m_table->scrollView())
        return std::nullopt;
    const int rowHeight = int(m_table->style()->rowHeight);
    const std::size_t rowCount = m_pager->rowCount();
    // An empty list has to leave here, since rowCount - 1 below would wrap round to a huge number.
    if (viewportHeight <= 0 || rowCount == 0 || rowHeight <= 0)
        return std::nullopt;
    const int scrollY = m_table->scrollView()->scrollY();
    const std::size_t first = std::size_t(scrollY / rowHeight);
    // Both ends are inclusive. The last visible pixel is one before the viewport's end, so a row
    // that starts just below is left out: 48 px of 24 px rows, unscrolled, give rows 0 and 1, not
    // 2.
    const std::size_t last = std::min(std::size_t((scrollY + viewportHeight - 1) / rowHeight), rowCount - 1);
    // Happens when the scroll position lies past the last row, for instance after the list got
    // shorter.
    if (last < first)
        return std::nullopt;
    return VisibleRows { first, last };
}

bool CommitLoadingOverlay::hasPendingVisibleRow() const
{
    if (!m_table || !m_table->style())
        return false;
    // No range comes back without a pager, so the loop below can use it unchecked.
    const auto rows = visibleRows(m_table->height() - int(m_table->style()->headerHeight));
    if (!rows)
        return false;
    for (std::size_t row = rows->first; row <= rows->last; ++row) {
        if (!m_pager->isRowAvailable(row))
            return true;
    }
    return false;
}

void CommitLoadingOverlay::startIfNeeded()
{
    if (m_timerRunning || !hasPendingVisibleRow())
        return;
    auto* app = glimra::ui::Application::instance();
    // The flag is still false here, so a later call can try again.
    if (!app)
        return;
    m_timerRunning = true;
    app->platform().startAnimationTimer(timerKey(), [this] { onTick(); });
}

void CommitLoadingOverlay::onTick()
{
    if (hasPendingVisibleRow()) {
        m_spinnerAngle += 5;
        if (m_spinnerAngle >= 360)
            m_spinnerAngle -= 360;
        update();
        return;
    }
    if (auto* app = glimra::ui::Application::instance())
        app->platform().stopAnimationTimer(timerKey());
    // Cleared so that startIfNeeded can start the timer anew; the angle stays, and the spinner
    // goes on from there.
    m_timerRunning = false;
}

void CommitLoadingOverlay::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect&)
{
    if (!canvas || !m_table || !m_table->style())
        return;
    const int headerHeight = int(m_table->style()->headerHeight);
    const auto rows = visibleRows(height() - headerHeight);
    if (!rows)
        return;
    const int rowHeight = int(m_table->style()->rowHeight);
    const int scrollY = m_table->scrollView()->scrollY();
    const Palette& palette = currentPalette();
    const float bandRight = float(m_table->scrollView()->viewportRect().width());

    // Takes the rows from start up to but not including end. The band is cut at the header and the
    // overlay's bottom, and the spinner sits in the middle of what remains: with 24 px rows, a 28
    // px header and a scroll of 30, rows 1 and 2 would span 22 to 70, so the band runs from 28 and
    // the centre is at 49.
    const auto paintRun = [&](std::size_t start, std::size_t end) {
        const int top = std::max(int(start) * rowHeight + headerHeight - scrollY, headerHeight);
        const int bottom = std::min(int(end) * rowHeight + headerHeight - scrollY, height());
        if (bottom <= top)
            return;
        canvas->drawRect({ 0, float(top), bandRight, float(bottom) },
            glimra::gfx::Paint(withAlpha(palette[26], std::uint32_t(0.92f * 255))));
        const float cx = float(width()) / 2;
        const float cy = float(top + bottom) / 2;
        const glimra::gfx::RectF box { cx - 11, cy - 11, cx + 11, cy + 11 };
        glimra::gfx::Paint stroke(withAlpha(palette[13], 0x32));
        stroke.setAntiAlias(true);
        stroke.setStyle(glimra::gfx::PaintStyle::Stroke);
        stroke.setStrokeWidth(2.5f);
        canvas->drawArc(box, 0, 360, false, stroke);
        stroke.setColor(palette[15]);
        stroke.setStrokeCap(glimra::gfx::StrokeCap::Round);
        // A quarter turn drawn over the faint full ring; only its start angle changes between
        // ticks.
        canvas->drawArc(box, m_spinnerAngle, 90, false, stroke);
    };

    // An available row closes the open run: with rows 5, 6 and 9 pending among 4 to 9, the bands
    // cover 5 to 6 and 9. The last has no available row after it, so it is painted once the loop
    // ends.
    std::optional<std::size_t> runStart;
    for (std::size_t row = rows->first; row <= rows->last; ++row) {
        const bool available = m_pager->isRowAvailable(row);
        if (!available && !runStart)
            runStart = row;
        else if (available && runStart) {
            paintRun(*runStart, row);
            runStart.reset();
        }
    }
    if (runStart)
        paintRun(*runStart, rows->last + 1);
}

} // namespace vantor::desktop
