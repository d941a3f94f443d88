#pragma once

// FlexLayout: a single-line flex box. Children sit one after another on the
// main axis; each starts at its basis and grows into free space or shrinks out
// of missing space by its weights; the rest is spread by the justification;
// each is sized and aligned on the cross axis.
//
//     auto layout = std::make_unique<FlexLayout>();
//     layout->setDirection(FlexDirection::Column);
//     layout->setGap(8);
//     layout->addWidget(std::move(header));
//     layout->addWidget(std::move(list), { .grow = 1 });
//     page->setLayout(std::move(layout)); // the widgets become the page's children
//
// The setters only store: configure before attaching, or relayout the owner.

#include "glimra/ui/layout.h"
#include "glimra/ui/widget.h"

#include <concepts>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace glimra::ui {

enum class FlexDirection : std::int32_t { Row = 0, RowReverse = 1, Column = 2, ColumnReverse = 3 };

enum class JustifyContent : std::int32_t { Start = 0, End = 1, Center = 2, SpaceBetween = 3, SpaceAround = 4, SpaceEvenly = 5 };

enum class AlignItems : std::int32_t { Stretch = 0, Start = 1, End = 2, Center = 3 };

enum class AlignSelf : std::int32_t { Auto = 0, Stretch = 1, Start = 2, End = 3, Center = 4 };

/** Flex parameters of one child. */
struct FlexItem {
    float grow = 0;                     // weight in sharing free space
    float shrink = 1;                   // weight, times the basis, in giving up missing space
    std::optional<std::int32_t> basis;  // none: the preferred size on the main axis
    AlignSelf alignSelf = AlignSelf::Auto;
};

class FlexLayout : public Layout {
public:
    FlexLayout() = default;
    ~FlexLayout() override;

    void setDirection(FlexDirection direction) { m_direction = direction; }
    void setJustifyContent(JustifyContent justify) { m_justifyContent = justify; }
    void setAlignItems(AlignItems align) { m_alignItems = align; }
    void setGap(std::int32_t gap) { m_gap = gap; }
    FlexDirection direction() const { return m_direction; }
    JustifyContent justifyContent() const { return m_justifyContent; }
    AlignItems alignItems() const { return m_alignItems; }
    std::int32_t gap() const { return m_gap; }

    /** Records the item and adds the widget to the owner, or keeps it until there is one. */
    template<std::derived_from<Widget> T>
    T* addWidget(std::unique_ptr<T> widget, const FlexItem& item = {})
    {
        T* plain = widget.get();
        if (!plain)
            return nullptr;
        m_items.insert_or_assign(plain, item);
        if (owner())
            owner()->addChild(std::move(widget));
        else
            m_pendingWidgets.push_back(std::move(widget));
        return plain;
    }

    /** The widget's item, or the default one. */
    FlexItem itemFor(const Widget* widget) const;

    void setOwner(Widget* owner) override;
    void widgetRemoved(Widget* widget) override;
    void apply(const Rect& area, std::span<Widget* const> children) override;

private:
    std::int32_t mainSizes(bool row, std::int32_t mainSize, std::int32_t totalGap);
    void mainOffsets(std::int32_t remaining);

    FlexDirection m_direction = FlexDirection::Row;
    JustifyContent m_justifyContent = JustifyContent::Start;
    AlignItems m_alignItems = AlignItems::Stretch;
    std::int32_t m_gap = 0;
    std::unordered_map<const Widget*, FlexItem> m_items;
    std::vector<std::unique_ptr<Widget>> m_pendingWidgets; // owned until an owner takes them

    // Scratch lists of apply, kept to avoid allocating on every pass.
    std::vector<Widget*> m_order;
    std::vector<FlexItem> m_orderItems;
    std::vector<std::int32_t> m_bases;
    std::vector<std::int32_t> m_sizes;
    std::vector<std::int32_t> m_offsets;
};

} // namespace glimra::ui
