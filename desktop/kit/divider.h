#pragma once

#include "glimra/ui/widget.h"

namespace vantor::desktop {

/** A one-pixel horizontal line in the border colour, as wide as its layout makes it. */
class Divider : public glimra::ui::Widget {
public:
    Divider() = default;
    ~Divider() override;

    glimra::ui::Size preferredSize() const override { return { 0, 1 }; }
    glimra::ui::Size minimumSize() const override { return { 0, 1 }; }
    glimra::ui::Size maximumSize() const override { return { 10000, 1 }; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
};

} // namespace vantor::desktop
