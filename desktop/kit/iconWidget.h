#pragma once

#include "glimra/ui/image.h"
#include "glimra/ui/widget.h"

namespace vantor::desktop {

/** One icon drawn into its square; an empty image keeps the size and paints nothing. */
class IconWidget : public glimra::ui::Widget {
public:
    IconWidget(glimra::ui::Image icon, int size);
    ~IconWidget() override;

    const glimra::ui::Image& icon() const { return m_icon; }

    glimra::ui::Size preferredSize() const override { return { m_size, m_size }; }
    glimra::ui::Size minimumSize() const override { return { m_size, m_size }; }
    glimra::ui::Size maximumSize() const override { return { m_size, m_size }; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    glimra::ui::Image m_icon;
    int m_size;
};

} // namespace vantor::desktop
