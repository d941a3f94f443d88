/*
 * Bundles the setup of flex layouts and plain widgets for other builders; the caller owns what is
 * returned.
 */
#include "desktop/kit/flexItems.h"

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

std::unique_ptr<FlexLayout> makeFlexLayout(FlexDirection direction, AlignItems align, std::int32_t gap,
    JustifyContent justify)
{
    auto layout = std::make_unique<FlexLayout>();
    layout->setDirection(direction);
    layout->setAlignItems(align);
    layout->setJustifyContent(justify);
    layout->setGap(gap);
    return layout;
}

std::unique_ptr<Widget> makeVerticalSpace(std::int32_t height)
{
    // The height is only a preferred one, so add the space with fixedItem where the column may run
    // short of room. Width 0 keeps it from widening the column.
    auto space = std::make_unique<Widget>();
    space->setPreferredSize({ 0, height });
    return space;
}

std::unique_ptr<Widget> widgetWithLayout(std::unique_ptr<Layout> layout)
{
    auto widget = std::make_unique<Widget>();
    widget->setLayout(std::move(layout));
    return widget;
}

} // namespace vantor::desktop
