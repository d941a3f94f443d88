#pragma once

#include "glimra/ui/widget.h"

#include <cstddef>

namespace glimra::ui {

class TreeView;

/**
 * The row area of a TreeView, inside its scroll view: as wide as the tree
 * and as tall as all rows. Paints the rows and turns the mouse into hover,
 * expansion, click selection, context-menu requests and (when enabled) drags.
 * A selecting click is armed by the press and completed by a release on the
 * same row.
 */
class TreeViewContent : public Widget {
public:
    TreeViewContent(TreeView* tree, const Rect& geometry);
    ~TreeViewContent() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void pressAbandonedEvent() override;

private:
    TreeView* m_tree;
    std::size_t m_armedRow = 0;
    bool m_armed = false;
    KeyModifier m_pressModifiers = KeyModifier::None;
};

} // namespace glimra::ui
