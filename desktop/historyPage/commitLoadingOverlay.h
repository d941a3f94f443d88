#pragma once

#include "glimra/common/connection.h"
#include "glimra/ui/widget.h"

#include <cstdint>

namespace glimra::ui {
class VirtualTableView;
}

namespace vantor::desktop {

class CommitPager;

/**
 * Lies on the history table and paints a band with a turning spinner over
 * each run of visible rows that the pager cannot give yet. Its animation
 * timer runs only while such rows are in view. Takes no input.
 */
class CommitLoadingOverlay : public glimra::ui::Widget {
public:
    /** The table is required; the pager may be null (then nothing is pending). Neither is owned. */
    CommitLoadingOverlay(CommitPager* pager, glimra::ui::VirtualTableView* table);
    ~CommitLoadingOverlay() override;

    bool hasPendingVisibleRow() const;
    void startIfNeeded();
    bool isTimerRunning() const { return m_timerRunning; }
    float spinnerAngle() const { return m_spinnerAngle; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    struct VisibleRows {
        std::size_t first = 0;
        std::size_t last = 0;
    };
    std::optional<VisibleRows> visibleRows(int viewportHeight) const;
    void onTick();
    std::uint64_t timerKey() const { return reinterpret_cast<std::uintptr_t>(this); }

    CommitPager* m_pager;
    glimra::ui::VirtualTableView* m_table;
    float m_spinnerAngle = 0;
    bool m_timerRunning = false;
    glimra::ui::ScopedConnection m_visibleRowsConnection;
};

} // namespace vantor::desktop
