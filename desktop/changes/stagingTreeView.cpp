/*
 * Keeps check and busy state beside the tree, keyed by item pointer, and turns presses on a check
 * box into checkToggled. The attached style reads that state back while it paints. Changes to the
 * busy set go through updateSpinnerAnimation, which runs one platform timer for the whole view as
 * long as the set is not empty.
 */
#include "desktop/changes/stagingTreeView.h"

#include "desktop/changes/fileStatusTreeStyle.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"

namespace vantor::desktop {

using glimra::ui::Point;

namespace {

// The view's address is the timer's key, so start and stop name the same timer and two living
// views never share one.
std::uint64_t animationKey(const StagingTreeView* view) { return reinterpret_cast<std::uintptr_t>(view); }

} // namespace

StagingTreeView::StagingTreeView(std::shared_ptr<StagingTreeStyle> style)
    : TreeView(style)
{
    if (style)
        style->attach(this);
    m_pressConnection = itemPressed.connect([this](Item* item, Point point, bool& handled) { onItemPressed(item, point, handled); });
}

StagingTreeView::~StagingTreeView()
{
    // The timer's callback holds this, so it must not run on after the view is gone.
    if (m_animating) {
        if (auto* app = glimra::ui::Application::instance())
            app->platform().stopAnimationTimer(animationKey(this));
    }
    // The style is shared and may outlive the view; its raw pointer back has to be cleared.
    if (auto* staging = dynamic_cast<StagingTreeStyle*>(style().get()))
        staging->attach(nullptr);
}

void StagingTreeView::setItemCheckable(Item* item, bool checkable)
{
    m_states[item].checkable = checkable;
}

void StagingTreeView::setItemCheckState(Item* item, std::int32_t state)
{
    ItemState& entry = m_states[item];
    if (entry.checkState == state)
        return;
    entry.checkState = state;
    update();
}

bool StagingTreeView::isItemCheckable(const Item* item) const
{
    auto found = m_states.find(item);
    return found != m_states.end() && found->second.checkable;
}

std::int32_t StagingTreeView::itemCheckState(const Item* item) const
{
    auto found = m_states.find(item);
    return found == m_states.end() ? 0 : found->second.checkState;
}

void StagingTreeView::setBusyItems(std::unordered_set<const Item*> items)
{
    m_busyItems = std::move(items);
    updateSpinnerAnimation();
    update();
}

void StagingTreeView::clearBusyItems()
{
    m_busyItems.clear();
    updateSpinnerAnimation();
    update();
}

void StagingTreeView::itemsRemoving(const std::vector<Item*>& items)
{
    if (m_states.empty() && m_busyItems.empty())
        return;
    const std::size_t busyBefore = m_busyItems.size();
    // Walks whole subtrees with an explicit stack and reads children, so the items must still be
    // alive here. An entry left behind could pass its state to a new item allocated at the same
    // address.
    std::vector<const Item*> pending(items.begin(), items.end());
    while (!pending.empty()) {
        const Item* item = pending.back();
        pending.pop_back();
        m_states.erase(item);
        m_busyItems.erase(item);
        for (const auto& child : item->children)
            pending.push_back(child.get());
    }
    if (m_busyItems.size() != busyBefore)
        updateSpinnerAnimation();
}

void StagingTreeView::advanceSpinner()
{
    m_spinnerPhase += 5;
    // After 355 comes 360, which wraps to 0.
    if (m_spinnerPhase >= 360)
        m_spinnerPhase -= 360;
    update();
}

glimra::ui::TreeView::Item* StagingTreeView::itemAtRow(std::size_t row) const
{
    // visibleRows() rebuilds a stale cache, which painting has done already.
    auto& rows = const_cast<StagingTreeView*>(this)->visibleRows();
    return row < rows.size() ? rows[row].item : nullptr;
}

void StagingTreeView::onItemPressed(Item* item, Point point, bool& handled)
{
    if (!item || !isItemCheckable(item))
        return;
    auto* staging = dynamic_cast<const StagingTreeStyle*>(style().get());
    if (!staging)
        return;
    std::size_t depth = 0;
    // An item without a parent has depth 0; the count has to agree with the row.depth the style
    // paints with.
    for (const Item* up = item->parent; up; up = up->parent)
        ++depth;
    const float boxX = float(depth) * staging->indent + staging->paddingLeft + staging->disclosureSize + staging->spacing;
    // Just x is tested, so the full row height of the box column counts as the box.
    if (float(point.x) < boxX || float(point.x) > boxX + staging->checkBoxSize)
        return;
    if (m_busyItems.empty())
        checkToggled.emit(item);
    // Set while busy too, so the swallowed press does not go on to select or expand the row.
    handled = true;
}

void StagingTreeView::updateSpinnerAnimation()
{
    auto* app = glimra::ui::Application::instance();
    // m_animating keeps a new busy set from starting a second timer while one runs.
    if (!m_busyItems.empty() && !m_animating) {
        m_animating = true;
        if (app)
            app->platform().startAnimationTimer(animationKey(this), [this] { advanceSpinner(); });
    } else if (m_busyItems.empty() && m_animating) {
        m_animating = false;
        if (app)
            app->platform().stopAnimationTimer(animationKey(this));
    }
}

} // namespace vantor::desktop
