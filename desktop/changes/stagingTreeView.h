#pragma once

#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/ui/treeView.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vantor::desktop {

class StagingTreeStyle;

/**
 * The working tree of the changes page: a tree whose items carry a staging
 * check box (unchecked, partly or fully checked) and show a turning spinner
 * while an operation runs on them. A press on a check box emits checkToggled
 * and never selects or expands; while any item is busy such presses are
 * swallowed. Whoever fills the tree sets each item's state; the item pointers
 * kept here are only keys, never dereferenced, and go with their items.
 */
class StagingTreeView : public glimra::ui::TreeView {
public:
    /** Takes a StagingTreeStyle (attached to this view, which it reads while painting). */
    explicit StagingTreeView(std::shared_ptr<StagingTreeStyle> style);
    ~StagingTreeView() override;

    void setItemCheckable(Item* item, bool checkable);
    /** Repaints only when the state changes. 0 unchecked, 2 checked, anything else partly. */
    void setItemCheckState(Item* item, std::int32_t state);
    bool isItemCheckable(const Item* item) const;
    std::int32_t itemCheckState(const Item* item) const;

    void setBusyItems(std::unordered_set<const Item*> items);
    void clearBusyItems();
    bool isItemBusy(const Item* item) const { return m_busyItems.contains(item); }
    bool isAnimating() const { return m_animating; }
    float spinnerPhase() const { return m_spinnerPhase; }
    /** One animation tick: 5° further, wrapping at 360. */
    void advanceSpinner();

    /** The item of a visible row; null past the last row. */
    Item* itemAtRow(std::size_t row) const;

    glimra::ui::Signal<Item*> checkToggled;

    /** Keeps the staging style: the base tree would swap in the theme's plain one and lose the boxes. */
    void themeChanged() override { }

protected:
    /** Forgets the check and busy state of the items and their subtrees. */
    void itemsRemoving(const std::vector<Item*>& items) override;

private:
    struct ItemState {
        bool checkable = false;
        std::int32_t checkState = 0;
    };
    void onItemPressed(Item* item, glimra::ui::Point point, bool& handled);
    void updateSpinnerAnimation();

    std::unordered_map<const Item*, ItemState> m_states;
    std::unordered_set<const Item*> m_busyItems;
    float m_spinnerPhase = 0;
    bool m_animating = false;
    glimra::ui::ScopedConnection m_pressConnection;
};

} // namespace vantor::desktop
