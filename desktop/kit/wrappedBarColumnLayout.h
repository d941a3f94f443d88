#pragma once

// WrappedBarColumnLayout: a bar over the content under it. The bar (the first
// visible child) is as tall as its WrappingRowLayout needs to show all its
// items at the owner's width, one line while they fit; the other children
// fill the rest below it. A bar with another layout keeps its preferred height.

#include "glimra/ui/layout.h"

namespace vantor::desktop {

class WrappedBarColumnLayout : public glimra::ui::Layout {
public:
    void apply(const glimra::ui::Rect& area, std::span<glimra::ui::Widget* const> children) override;
};

} // namespace vantor::desktop
