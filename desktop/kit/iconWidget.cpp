/*
 * Paints an icon over the widget's whole rectangle; minimum, preferred and maximum size agree, so
 * a layout that honours them keeps it square.
 */
#include "desktop/kit/iconWidget.h"

namespace vantor::desktop {

IconWidget::IconWidget(glimra::ui::Image icon, int size)
    : m_icon(std::move(icon))
    , m_size(size)
{
    setPreferredSize({ size, size });
}

IconWidget::~IconWidget() = default;

void IconWidget::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty)
{
    if (m_icon.isValid())
        m_icon.draw(canvas, localRect());
}

} // namespace vantor::desktop
