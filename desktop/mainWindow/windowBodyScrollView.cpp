#include "desktop/mainWindow/windowBodyScrollView.h"

#include "glimra/ui/window.h"

#include <algorithm>

namespace vantor::desktop {

using glimra::ui::Size;

WindowBodyScrollView::WindowBodyScrollView(Size leastWindowSize)
    : m_leastWindowSize(leastWindowSize)
{
    setTakesFocus(false);
}

WindowBodyScrollView::~WindowBodyScrollView() = default;

void WindowBodyScrollView::relayout()
{
    ScrollView::relayout();
    glimra::ui::Widget* body = content();
    if (!body)
        return;
    // What the window has beside the view (its menu bar) it has in a least window too.
    const glimra::ui::Window* owner = window();
    const Size beside = owner ? Size { owner->width() - width(), owner->height() - height() } : Size {};
    const Size least { m_leastWindowSize.width - beside.width, m_leastWindowSize.height - beside.height };
    body->setGeometry({ 0, 0, std::max(width(), least.width), std::max(height(), least.height) });
    // Grown back, the view may have nothing left to scroll.
    setScrollPosition(std::min(scrollX(), maxScrollX()), std::min(scrollY(), maxScrollY()));
}

void WindowBodyScrollView::keyPressEvent(glimra::ui::KeyPressEvent&) { }

} // namespace vantor::desktop
