#pragma once

// The flex items the kit's builders use again and again.

#include "glimra/ui/flexLayout.h"

#include <cstdint>
#include <memory>

namespace vantor::desktop {

/** Keeps its preferred size: grow 0, shrink 0, no basis. */
inline glimra::ui::FlexItem fixedItem() { return { .grow = 0, .shrink = 0 }; }

/**
 * Keeps its preferred size where there is room, and gives up its share where
 * there is not: grow 0, shrink 1 (a label, which then ends its text in "…").
 */
inline glimra::ui::FlexItem shrinkingItem() { return { .grow = 0, .shrink = 1 }; }

/** Keeps `basis` pixels on the main axis. */
inline glimra::ui::FlexItem fixedBasisItem(std::int32_t basis) { return { .grow = 0, .shrink = 0, .basis = basis }; }

/** Takes the free space: grow 1, shrink 1. */
inline glimra::ui::FlexItem spacerItem() { return { .grow = 1, .shrink = 1 }; }

/** Takes the free space and the full cross size. */
inline glimra::ui::FlexItem fillStretchItem()
{
    return { .grow = 1, .shrink = 1, .alignSelf = glimra::ui::AlignSelf::Stretch };
}

/** A widget with a flex layout of that direction, alignment and gap, no padding. */
std::unique_ptr<glimra::ui::FlexLayout> makeFlexLayout(glimra::ui::FlexDirection direction,
    glimra::ui::AlignItems align, std::int32_t gap,
    glimra::ui::JustifyContent justify = glimra::ui::JustifyContent::Start);

/** A plain widget of height `height` (width 0) that keeps it: a fixed vertical gap in a column. */
std::unique_ptr<glimra::ui::Widget> makeVerticalSpace(std::int32_t height);

/** A plain widget laid out by `layout`. */
std::unique_ptr<glimra::ui::Widget> widgetWithLayout(std::unique_ptr<glimra::ui::Layout> layout);

} // namespace vantor::desktop
