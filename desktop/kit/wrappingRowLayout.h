#pragma once

// WrappingRowLayout: a row of bar items that wraps rather than cuts. While
// every item fits its preferred width on one line it is a plain row flex
// layout. In a narrower box the items flow onto further lines in their order,
// each line as full as it goes: the items before the first growing item (the
// spacer) keep to the left of their line and the items after it to the right,
// as they stand in one line. An item wider than a whole line gets a line of
// its own, narrowed to it when it may shrink.
//
// The owner must be as tall as heightFor(its width): the first line is
// `lineHeight` tall, and each further line adds the tallest item and the gap.
// Items are centred in their line at their preferred height.

#include "glimra/ui/flexLayout.h"

#include <cstdint>

namespace vantor::desktop {

class WrappingRowLayout : public glimra::ui::FlexLayout {
public:
    explicit WrappingRowLayout(std::int32_t lineHeight);

    /** The owner's width that keeps its visible items on one line, padding included. */
    std::int32_t naturalWidth() const;
    /** The owner's height that shows all its visible items at `width`. */
    std::int32_t heightFor(std::int32_t width) const;

    void apply(const glimra::ui::Rect& area, std::span<glimra::ui::Widget* const> children) override;

private:
    struct Placed {
        glimra::ui::Widget* widget = nullptr;
        std::int32_t width = 0;
        std::int32_t line = 0;
        bool trailing = false;
    };
    std::vector<Placed> flow(std::span<glimra::ui::Widget* const> children, std::int32_t lineWidth) const;
    std::vector<glimra::ui::Widget*> visibleChildren() const;
    std::int32_t itemWidth(const glimra::ui::Widget& child) const;
    std::int32_t tallestItem(std::span<glimra::ui::Widget* const> children) const;

    std::int32_t m_lineHeight;
};

} // namespace vantor::desktop
