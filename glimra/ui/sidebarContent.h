#pragma once

#include "glimra/ui/widget.h"

#include <cstddef>
#include <optional>

namespace glimra::ui {

class Sidebar;

/** The built-in list of a Sidebar: paints and hit-tests its sections and items inside the scroll view. */
class SidebarContent : public Widget {
public:
    enum class HitKind { None = 0, SectionHeader = 1, SectionItem = 2, Item = 3 };
    struct HitResult {
        HitKind kind = HitKind::None;
        std::size_t entry = 0;
        std::size_t item = 0;
    };

    SidebarContent(Sidebar* sidebar, const Rect& geometry);
    ~SidebarContent() override;

    /** Only y counts; a divider pixel, above 0 or below the last row is None. */
    HitResult hitTest(Point point) const;
    std::optional<std::size_t> hoveredEntry() const { return m_hoveredEntry; }
    std::optional<std::size_t> hoveredItem() const { return m_hoveredItem; }

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;

private:
    Sidebar* m_sidebar;
    std::optional<std::size_t> m_hoveredEntry;
    std::optional<std::size_t> m_hoveredItem;
};

} // namespace glimra::ui
