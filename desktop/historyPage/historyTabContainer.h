#pragma once

#include "glimra/ui/widget.h"

#include <cstdint>

namespace glimra::ui {
class VirtualTableView;
}

namespace vantor::desktop {

/**
 * The history tab: the table laid out by the column layout, with the loading
 * and drag overlays kept exactly on top of it. Paints the background and the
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

    void relayout() override;
    glimra::ui::Widget* childAt(glimra::ui::Point point) override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    std::uint32_t m_background;
    glimra::ui::VirtualTableView* m_table = nullptr;
    glimra::ui::Widget* m_loadingOverlay = nullptr;
    glimra::ui::Widget* m_dragOverlay = nullptr;
};

} // namespace vantor::desktop
