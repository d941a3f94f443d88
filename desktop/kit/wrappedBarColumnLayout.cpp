/*
 * Measures the first child at the padded inner width, then gives all the others one shared
 * rectangle beneath it, so they overlap when several are passed.
 */
#include "desktop/kit/wrappedBarColumnLayout.h"

#include "desktop/kit/wrappingRowLayout.h"
#include "glimra/ui/widget.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;

void WrappedBarColumnLayout::apply(const Rect& area, std::span<Widget* const> children)
{
    if (children.empty())
        return;
    const Rect inner { area.left + padding().left, area.top + padding().top, area.right - padding().right,
        area.bottom - padding().bottom };
    Widget* bar = children.front();
    std::int32_t barHeight = bar->preferredSize().height;
    if (const auto* row = dynamic_cast<const WrappingRowLayout*>(bar->layout()))
        barHeight = row->heightFor(inner.width());
    // The inner max keeps the clamp bounds ordered when padding exceeds the height. With inner 10
    // to 50 and a 60 high bar, barBottom is 50 and the content gets no height.
    const std::int32_t barBottom = std::clamp(inner.top + barHeight, inner.top, std::max(inner.bottom, inner.top));
    bar->setGeometry({ inner.left, inner.top, inner.right, barBottom });
    for (Widget* content : children.subspan(1))
        content->setGeometry({ inner.left, barBottom, inner.right, std::max(inner.bottom, barBottom) });
}

} // namespace vantor::desktop
