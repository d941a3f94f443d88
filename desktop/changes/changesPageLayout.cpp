// Room for the changes page's cards. Across: the main column is never
// narrower than its headers and the commit button need, and the side panel
// gives way for it, down to its least width, without forgetting the width the
// user gave it. Down: in a column too short for the lists and a diff, the
// diff of a file the user picks takes the lists' place.

#include "desktop/changes/changesPage.h"

#include "common/ifAlive.h"
#include "desktop/changes/changesPageSupport.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/treeView.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr int pagePadding = 16;
constexpr int columnGap = 12;

} // namespace

void ChangesPage::relayout()
{
    fitSidePanel();
    Widget::relayout();
    if (!m_mainColumn)
        return;
    placeDiffCard(); // the column's height decides whether the lists and the diff fit together
    m_mainColumn->relayout(); // its cards may have changed at the same width
}

void ChangesPage::placeDiffCard()
{
    auto* layout = m_mainColumn ? dynamic_cast<ChangesColumnLayout*>(m_mainColumn->layout()) : nullptr;
    if (!layout || !m_stagedCard || !m_unstagedCard || m_mainColumn->height() <= 0)
        return;
    const bool cramped = layout->sharedDiffHeight(m_mainColumn->height(), m_commitCard != nullptr) < m_diffCardUseful;
    const bool inPlace = cramped && m_diffPicked && !m_listsAsked;
    m_diffInPlace = inPlace;
    if (layout->isDiffInPlace() == inPlace && m_stagedCard->isVisible() != inPlace)
        return;
    // Hiding a list drops the keyboard from it: it goes to "Back to lists", and comes back with the lists.
    const bool keysInLists = holdsFocus(m_stagedCard) || holdsFocus(m_unstagedCard);
    if (inPlace && keysInLists)
        m_keysBackToStaged = holdsFocus(m_stagedCard);
    const bool keysOnBack = holdsFocus(m_backToLists);
    m_mainColumn->setLayoutSuspended(true);
    layout->setDiffInPlace(inPlace);
    m_stagedCard->setVisible(!inPlace);
    m_unstagedCard->setVisible(!inPlace);
    if (m_backToLists)
        m_backToLists->setVisible(inPlace);
    m_mainColumn->setLayoutSuspended(false);
    if (inPlace && keysInLists && m_backToLists) {
        m_backToLists->setFocus(true);
    } else if (!inPlace) {
        TreeView* list = m_keysBackToStaged ? (*m_keysBackToStaged ? m_stagedList : m_unstagedList) : nullptr;
        if (list && keysOnBack)
            list->setFocus(true);
        m_keysBackToStaged.reset();
    }
    update();
}

void ChangesPage::placeDiffCardSoon()
{
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    boost::asio::post(m_uiExecutor, ifAlive(m_alive, [this] {
        m_placeQueued = false;
        placeDiffCard();
    }));
}

void ChangesPage::notePickedDiff(bool picked)
{
    m_diffPicked = picked;
    if (picked)
        m_listsAsked = false; // another file: its diff shows, in place of the lists when they leave no room
    placeDiffCardSoon();
}

void ChangesPage::showListsAgain()
{
    m_listsAsked = true;
    placeDiffCardSoon(); // not inside the button's own click: it hides
}

void ChangesPage::keepWhole(const Widget* row)
{
    if (row)
        m_wholeRows.push_back(row);
}

int ChangesPage::mainColumnLeastWidth() const
{
    // The commit button cuts a long branch name with "…": its row asks for the button's least width only, so that
    // the name never takes the working tree's width.
    const Widget* commitRow = m_commitButton ? m_commitButton->parent() : nullptr;
    return std::max(leastWidthForRows(m_wholeRows), commitRow ? shrunkRowWidth(*commitRow) : 0);
}

void ChangesPage::fitSidePanel()
{
    if (!m_sidePanel || m_sidebarCollapsed)
        return;
    m_sidePanelWidth.fit(*m_sidePanel, width() - 2 * pagePadding - columnGap - mainColumnLeastWidth());
}

} // namespace vantor::desktop
