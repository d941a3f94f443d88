// The ref tree: LOCAL BRANCHES, REMOTES, REFERENCES and SETTINGS, rebuilt
// from every snapshot, with the side tables that tell which item is which ref.

#include "desktop/sidebar/sidebarController.h"

#include "common/isolatedName.h"
#include "foundation/settingsStore.h"
#include "desktop/kit/branchRenamePopup.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/ui/application.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/sidebarStyle.h"
#include "glimra/ui/theme.h"

#include <boost/asio/post.hpp>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

/** Folders of one parent by prefix; they appear in the order of their first member. */
class RefGroups {
public:
    // One instance serves one parent. Folders are made only when `place` meets their first member,
    // so a parent without grouped names gets none.
    RefGroups(SidebarController::Item* parent, bool bySlash, bool byDash)
        : m_parent(parent)
        , m_bySlash(bySlash)
        , m_byDash(byDash)
    {
    }

    /** The parent and label of a ref's row. */
    std::pair<SidebarController::Item*, std::string> place(const std::string& name)
    {
        // The length is also the separator's position. For `feature/login` split at the slash it
        // is 7: the folder is `feature` and the label starts at 8 with `login`, so the separator
        // shows in neither.
        const auto split = refGroupPrefixLength(name, m_bySlash, m_byDash);
        if (!split)
            return { m_parent, name };
        const std::string prefix = name.substr(0, *split);
        // Finds the folder or reserves its slot in one lookup; the null pointer is replaced at
        // once when the slot is new.
        auto [found, added] = m_folders.try_emplace(prefix, nullptr);
        if (added) {
            found->second = m_parent->addChild(prefix);
            found->second->selectable = false;
        }
        return { found->second, name.substr(*split + 1) };
    }

private:
    SidebarController::Item* m_parent;
    bool m_bySlash;
    bool m_byDash;
    std::map<std::string, SidebarController::Item*> m_folders;
};

} // namespace

// Falls back to 20 when the theme has no sidebar style; a fractional size loses its fraction.
int SidebarController::iconSize() const
{
    auto style = themeSidebarStyle();
    return style ? static_cast<int>(style->iconSize) : 20;
}

bool SidebarController::isBranchItem(const Item* item) const { return m_branchItems.contains(item); }
bool SidebarController::isRemoteBranchItem(const Item* item) const { return m_remoteBranchItems.contains(item); }
bool SidebarController::isTagItem(const Item* item) const { return m_tagItems.contains(item); }

// Gives no value for rows that stand for no ref, such as headers, folders and URLs, so callers can
// use it as the test for a ref row.
std::optional<RefName> SidebarController::refForItem(const Item* item) const
{
    if (auto found = m_refNames.find(item); found != m_refNames.end())
        return found->second;
    return std::nullopt;
}

// Expects the full name as `RefName::fullName` builds it, which is the key `enterRef` stores, and
// returns null when the tree has no such ref.
SidebarController::Item* SidebarController::itemForRef(const std::string& fullName) const
{
    auto found = m_refItems.find(fullName);
    return found == m_refItems.end() ? nullptr : found->second;
}

// Searches by value, because the tables run from item to remote name. Several branches may track
// the same remote and each has its own URL rows, so the result is whichever matching row the table
// yields first.
SidebarController::Item* SidebarController::remoteUrlItem(const std::string& remote, bool push) const
{
    for (const auto& [item, name] : push ? m_remotePushUrlItems : m_remoteUrlItems) {
        if (name == remote)
            return const_cast<Item*>(item);
    }
    return nullptr;
}

std::vector<std::string> SidebarController::remoteNames(const RepoSnapshot& snapshot)
{
    std::vector<std::string> names;
    for (const RemoteInfo& remote : snapshot.remotes)
        names.push_back(remote.name);
    return names;
}

// The tables hold raw pointers to tree items, so they must be emptied whenever those items are
// destroyed. A new table or item pointer belongs here too, or it would outlive the tree it points
// into.
void SidebarController::clearSideTables()
{
    m_refNames.clear();
    m_refItems.clear();
    m_branchItems.clear();
    m_remoteBranchItems.clear();
    m_tagItems.clear();
    m_remoteUrlItems.clear();
    m_remotePushUrlItems.clear();
    m_localBranchesSection = nullptr;
    m_loadFailureItem = nullptr;
    m_stashesItem = nullptr;
    m_gitEnvironmentItem = nullptr;
    m_appearanceItem = nullptr;
    m_keyBindingsItem = nullptr;
}

namespace {

/** Whether the ref trees of the two snapshots are the same: their refs, counts and repository. */
bool showSameRefs(const RepoSnapshot& a, const RepoSnapshot& b)
{
    // `tagCount` is compared as well as `tags` because the "Tags" row shows that number and not
    // the size of the list.
    return a.repoPath == b.repoPath && a.branches == b.branches && a.remotes == b.remotes && a.tags == b.tags
        && a.tagCount == b.tagCount && a.stashCount == b.stashCount;
}

} // namespace

// Takes in a new snapshot by one of two ways: the tree is kept when it would look the same, or
// cleared and built again. The banner and the busy marks are brought up to date in both cases.
void SidebarController::applySnapshot(const RepoSnapshot& snapshot)
{
    if (!m_treeView)
        return;
    // Remembered before the settings are read again, since a changed grouping needs a new tree
    // even when the refs are the same.
    const std::pair groupingBefore { m_groupRefsBySlash, m_groupRefsByDash };
    readRefGrouping();
    // The page hands over every snapshot it reads (its status counts, its
    // git's version, the commit its details show): a tree of thousands of
    // refs is built again only when what it shows has changed.
    const bool sameTree = m_hasSnapshot && showSameRefs(m_snapshot, snapshot)
        && groupingBefore == std::pair { m_groupRefsBySlash, m_groupRefsByDash };
    // Must come after the comparison above, which would otherwise compare the new snapshot with
    // itself.
    m_snapshot = snapshot;
    m_hasSnapshot = true;
    if (sameTree) {
        restoreFinishedBusyIcons(); // the items they spun on stay
    } else {
        // Read before the tree is emptied and put back once the rows exist again, so a refresh
        // does not throw the user back to the top.
        const int scroll = m_treeView->scrollOffset();
        // Items and pointers into the old tree die here: editors and menus that hold them go first.
        closeEditors();
        m_treeView->clear();
        rebuildRefTree(m_snapshot);
        addSettingsSection();
        m_treeView->setScrollOffset(scroll);
    }
    updateBanner(m_snapshot);
    pruneFinishedBusyMarks();
}

// Leaves a tree with nothing but the settings section. `setRepository` calls it when the path
// changes, and `showLoadFailure` builds on it.
void SidebarController::clearRefTree()
{
    if (!m_treeView)
        return;
    // Makes the next `applySnapshot` build the tree even if its snapshot equals the one held
    // before.
    m_hasSnapshot = false;
    m_snapshot = {}; // what the operations read of the repository goes with its tree
    clearBusyMarks();
    closeEditors();
    clearSideTables();
    if (m_bannerContainer) {
        m_bannerContainer->setVisible(false);
        setHeaderHeight(plainHeaderHeight);
    }
    m_treeView->clear();
    // Comes after `clearSideTables`, which would reset the three item pointers set here.
    addSettingsSection();
}

void SidebarController::showLoadFailure(const std::string& failure)
{
    if (!m_treeView)
        return;
    clearRefTree();
    m_treeView->clear(); // the failure goes above the settings
    m_loadFailureItem = m_treeView->addItem(failure);
    m_loadFailureItem->setTextColor(currentPalette()[17]);
    m_loadFailureItem->selectable = false;
    // Also renews the pointers to the settings rows: those made inside `clearRefTree` went with
    // the second clear.
    addSettingsSection();
}

void SidebarController::setRebasePageActive(bool active)
{
    if (active == m_rebasePageActive)
        return;
    m_rebasePageActive = active;
    // Runs the held snapshot through again, which updates the banner and leaves the tree alone if
    // refs and grouping are unchanged. A copy is passed because `applySnapshot` assigns to
    // `m_snapshot` while it still reads its argument.
    if (m_hasSnapshot)
        applySnapshot(RepoSnapshot(m_snapshot));
}

SidebarController::Item* SidebarController::addSectionHeader(const std::string& title)
{
    Item* section = m_treeView->addItem(title);
    // Without a theme style the header keeps the tree's default font and colour.
    if (auto style = themeSidebarStyle()) {
        section->setFont(style->sectionFont);
        section->setTextColor(style->secondaryTextColor);
    }
    section->selectable = false;
    return section;
}

// Records a row in both directions, item to ref and ref to item, together with the set for its
// kind. A row added without this call is not recognised as a ref by selection, deletion or
// `itemForRef`.
void SidebarController::enterRef(Item* item, RefName ref)
{
    // Taken now because `ref` is moved into the table below.
    const std::string fullName = ref.fullName();
    switch (ref.kind) {
    case RefKind::localBranch:
        m_branchItems.insert(item);
        break;
    case RefKind::remoteBranch:
        // A remote branch goes into both sets, so `isBranchItem` is true for it too. Code that
        // means local branches only must rule out `isRemoteBranchItem` first.
        m_branchItems.insert(item);
        m_remoteBranchItems.insert(item);
        break;
    case RefKind::tag:
        m_tagItems.insert(item);
        break;
    }
    m_refNames[item] = std::move(ref);
    m_refItems[fullName] = item;
}

namespace {

/** The items of `list` by the natural order of their names; tags keep their order, newest first. */
template<typename T, typename Name>
std::vector<std::reference_wrapper<const T>> inNaturalOrder(const std::vector<T>& list, Name name)
{
    // Holds references instead of copies, so `list` must outlive the result.
    std::vector<std::reference_wrapper<const T>> sorted(list.begin(), list.end());
    // `name` may be a member pointer or a function object, which is why it goes through
    // `std::invoke`. Names that compare equal keep their order from the list.
    std::ranges::stable_sort(sorted, [&](const T& a, const T& b) {
        return naturalRefLess(std::invoke(name, a), std::invoke(name, b));
    });
    return sorted;
}

// The order of the fields matters: `loadRefTreeIcons` fills them by position and `rebuildRefTree`
// unpacks them by position. All are of one type, so a swap would compile and show the wrong icons.
struct RefTreeIcons {
    Image branch;
    Image diverged;
    Image remote;
    Image tag;
};

/** The tree's icons; any thread may ask, the icon cache is shared. */
RefTreeIcons loadRefTreeIcons(const std::filesystem::path& assetsDir, std::uint32_t colour,
    std::uint32_t divergedColour, int size)
{
    return { loadTintedSvgIcon(assetsDir / "gitBranch.svg", colour, size),
        loadMirroredSvgIcon(assetsDir / "gitBranch.svg", colour, divergedColour, size),
        loadTintedSvgIcon(assetsDir / "gitRemote.svg", colour, size),
        loadTintedSvgIcon(assetsDir / "gitTag.svg", colour, size) };
}

} // namespace

void SidebarController::warmRefTreeIcons()
{
    // Rasterising them from SVG takes milliseconds, which the first tree of a
    // session would add to the slice that shows the repository.
    if (!m_nextWorkerExecutor)
        return;
    const Palette& palette = currentPalette();
    // The result is dropped, as the call is made only to fill the shared cache. Colours and size
    // must stay the same as in `rebuildRefTree`, or it would look for other icons than those
    // prepared. They are captured by value here, so the worker does not touch the controller.
    boost::asio::post(m_nextWorkerExecutor(),
        [dir = m_assetsDir, colour = palette[12], diverged = palette[19], size = iconSize()] {
            loadRefTreeIcons(dir, colour, diverged, size);
        });
}

void SidebarController::readRefGrouping()
{
    if (!m_settingsStore)
        return;
    const std::string what = "The branch grouping";
    // Both switches are read in one go, so a failure changes neither. A setting never stored
    // counts as off.
    const auto read = readSettings(what, [this] {
        return std::pair { m_settingsStore->getBool("appearance.collapseRefs.slash").value_or(false),
                           m_settingsStore->getBool("appearance.collapseRefs.dash").value_or(false) };
    });
    // After a failed read the previous grouping stays in force, and `applySnapshot` then sees no
    // change in it.
    if (read)
        std::tie(m_groupRefsBySlash, m_groupRefsByDash) = *read;
    else if (m_window)
        showSettingsNotRead(*m_window, m_assetsDir, what, read.error());
}

// Expects an already emptied tree and adds the three ref sections in the order they appear; the
// caller appends the settings section afterwards. Each ref row goes through `enterRef`, whose
// tables are emptied first because their pointers belong to the old tree.
void SidebarController::rebuildRefTree(const RepoSnapshot& snapshot)
{
    clearSideTables();
    const Palette& palette = currentPalette();
    const auto [branchIcon, divergedIcon, remoteIcon, tagIcon]
        = loadRefTreeIcons(m_assetsDir, palette[12], palette[19], iconSize());
    const bool bySlash = m_groupRefsBySlash;
    const bool byDash = m_groupRefsByDash;
    const auto style = themeSidebarStyle();
    const std::vector<std::string> configuredRemotes = remoteNames(snapshot);

    m_localBranchesSection = addSectionHeader("LOCAL BRANCHES");
    RefGroups localGroups(m_localBranchesSection, bySlash, byDash);
    for (const BranchInfo& branch : inNaturalOrder(snapshot.branches, &BranchInfo::name)) {
        auto [parent, label] = localGroups.place(branch.name);
        // Diverged means commits on both sides: 2 ahead and 1 behind counts, 2 ahead and 0 behind
        // does not.
        const bool diverged = branch.ahead > 0 && branch.behind > 0;
        Item* item = parent->addChild(branchLabel(label, branch.ahead, branch.behind), diverged ? divergedIcon : branchIcon);
        item->keptTail = aheadBehindText(branch.ahead, branch.behind).size(); // the counts stay beside a name cut short
        // The checked-out branch is shown in bold, derived from the theme's font, so without a
        // style it looks like the others.
        if (branch.isHead && style) {
            Font bold = style->font;
            bold.weight = 700;
            item->setFont(bold);
        }
        enterRef(item, { RefKind::localBranch, branch.name });
        // URL rows are added only below a branch whose upstream lies on a configured remote; the
        // rest are finished at this point.
        if (!branch.hasUpstream || branch.upstream.empty())
            continue;
        const auto upstream = splitRemoteRef(branch.upstream, configuredRemotes);
        if (!upstream)
            continue;
        for (const RemoteInfo& remote : snapshot.remotes) {
            if (remote.name != upstream->first)
                continue;
            // The rows are entered under the remote's name, which is how `remoteUrlItem` finds
            // them again.
            m_remoteUrlItems[item->addChild("URL: " + remote.fetchUrl)] = remote.name;
            m_remotePushUrlItems[item->addChild("Push URL: " + remote.pushUrl)] = remote.name;
            break;
        }
    }

    Item* remotes = addSectionHeader("REMOTES");
    for (const RemoteInfo& remote : snapshot.remotes) {
        const std::string count = " (" + std::to_string(remote.branches.size()) + ")";
        Item* remoteItem = remotes->addChild(isolatedName(remote.name) + count, remoteIcon);
        // Keeps the count readable when the name is cut short: for 12 branches the tail is `
        // (12)`, 5 characters.
        remoteItem->keptTail = count.size();
        // A new set of folders for each remote, so `feature` under one remote is not mixed with
        // `feature` under another.
        RefGroups groups(remoteItem, bySlash, byDash);
        for (const std::string& branch : inNaturalOrder(remote.branches, std::identity {})) {
            auto [parent, label] = groups.place(branch);
            // The row shows only the label, while the ref carries remote and branch: `origin` and
            // `fix/a` are entered as `origin/fix/a`, the form `splitRemoteRef` takes apart again.
            enterRef(parent->addChild(label, branchIcon), { RefKind::remoteBranch, remote.name + "/" + branch });
        }
    }

    Item* references = addSectionHeader("REFERENCES");
    Item* tags = references->addChild("Tags (" + std::to_string(snapshot.tagCount) + ")", tagIcon);
    RefGroups tagGroups(tags, bySlash, byDash);
    // Taken in the snapshot's order and not sorted by name like the branches.
    for (const std::string& tag : snapshot.tags) {
        auto [parent, label] = tagGroups.place(tag);
        enterRef(parent->addChild(label, tagIcon), { RefKind::tag, tag });
    }
    m_stashesItem = references->addChild("Stashes (" + std::to_string(snapshot.stashCount) + ")");
}

// Has to run after every clear of the tree and after the refs, since rows are appended: it puts
// the section last and replaces the pointers to the destroyed rows.
void SidebarController::addSettingsSection()
{
    Item* settings = addSectionHeader("SETTINGS");
    m_gitEnvironmentItem = settings->addChild("Git environment");
    m_appearanceItem = settings->addChild("Appearance");
    m_keyBindingsItem = settings->addChild("Key bindings");
}

} // namespace vantor::desktop
