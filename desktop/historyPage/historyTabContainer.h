#pragma once

#include "glimra/ui/widget.h"

#include <cstdint>

namespace glimra::ui {
class VirtualTableView;
}

namespace vantor::desktop {

/**
 * The history tab: the table over the whole tab, with the loading and drag
 * overlays kept exactly on top of it. Paints the background and the
 * rules above and below the header; mouse input passes through the overlays
 * to the table. The overlays and the table are children; the pointers here
 * do not own them.
 */
class HistoryTabContainer : public glimra::ui::Widget {
public:
    explicit HistoryTabContainer(std::uint32_t background);
    ~HistoryTabContainer() override;

    void setOverlayTargets(glimra::ui::VirtualTableView* table, glimra::ui::Widget* loadingOverlay);
    void setDragOverlay(glimra::ui::Widget* dragOverlay) { m_dragOverlay = dragOverlay; }
    /** The band that says why the history stopped: below the header of an empty table, else over its foot. */
    void setFailureBand(glimra::ui::Widget* failure) { m_failure = failure; }

    void relayout() override;
    glimra::ui::Widget* childAt(glimra::ui::Point point) override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    glimra::ui::Rect failureBand() const;

    std::uint32_t m_background;
    glimra::ui::VirtualTableView* m_table = nullptr;
    glimra::ui::Widget* m_loadingOverlay = nullptr;
    glimra::ui::Widget* m_dragOverlay = nullptr;
    glimra::ui::Widget* m_failure = nullptr;
};

} // namespace vantor::desktop
