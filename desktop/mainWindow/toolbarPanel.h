#pragma once

#include "glimra/ui/widget.h"

namespace vantor::desktop {

/** The toolbar's background: the surface colour with a border line along its bottom edge. */
class ToolbarPanel : public glimra::ui::Widget {
public:
    ToolbarPanel();
    ~ToolbarPanel() override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void themeChanged() override;
};

} // namespace vantor::desktop
