// The diff pane of the changes page: which selection shows which side of
// which file, the load on a worker, and revealing a list's file in the tree.

#include "desktop/changes/changesPage.h"

#include "common/ifAlive.h"
#include "desktop/changes/changesPageSupport.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/historyPage/historyLoads.h"
#include "desktop/kit/activitySpinner.h"
#include "desktop/kit/diffNotice.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/loadPreparedDiff.h"
#include "desktop/kit/palette.h"
#include "diff/diffViewerWidget.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/treeViewStyle.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/cancellation_signal.hpp>

namespace vantor::desktop {

using namespace glimra::ui;
namespace asio = boost::asio;

namespace {

constexpr std::string_view loadingText = "Loading\u2026";

/** The viewer the pane's body shows (under a notice or not), or null while it shows a message. */
const vantor::diff::DiffViewerWidget* shownViewer(const Widget* body)
{
    if (!body)
        return nullptr;
    for (const auto& child : body->children())
        if (const auto* scroll = dynamic_cast<const ScrollView*>(child.get()))
            return dynamic_cast<const vantor::diff::DiffViewerWidget*>(scroll->content());
    return nullptr;
}

} // namespace

// [SECTION] Pane content

void ChangesPage::showDiffMessage(const std::string& text)
{
    if (!m_diffBody)
        return;
    m_diffBody->clearChildren();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Center, 0, JustifyContent::Center);
    if (text == loadingText)
        layout->addWidget(makeActivitySpinner(20), fixedItem());
    else
        layout->addWidget(makeTextLabel(text, currentPalette()[13], 11.5f, false), fixedItem());
    m_diffBody->setLayout(std::move(layout));
    m_diffBody->relayout();
    update();
}

void ChangesPage::showDiff(ShownDiff diff)
{
    if (!m_diffBody)
        return;
    const bool requested = m_currentDiffPath == m_wholeDiffPath && m_currentDiffStaged == m_wholeDiffStaged;
    const std::optional<DiffNotice> notice = diffNotice(diff, requested);
    if (notice && !notice->aboveRows) {
        m_diffBody->clearChildren();
        auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Center, 0, JustifyContent::Center);
        layout->addWidget(makeDiffNotice(*notice, [this] {
            // Later: the button that asks is in the pane that reading again replaces.
            asio::post(m_uiExecutor, ifAlive(m_alive, [this] { showWholeDiff(); }));
        }), fixedItem());
        m_diffBody->setLayout(std::move(layout));
        m_diffBody->relayout();
        update();
        return;
    }
    if (const auto* shown = shownViewer(m_diffBody); shown && shown->diff() == diff.diff.file)
        return; // read again unchanged: the viewer stays where the user scrolled it
    const Palette palette = currentPalette();
    auto viewer = std::make_unique<vantor::diff::DiffViewerWidget>();
    viewer->setColors(makeDiffViewerColors(palette));
    viewer->setDiff(std::move(diff.diff));
    if (viewer->contentHeight() <= 0) {
        showDiffMessage("No changes for this file");
        return;
    }
    m_diffBody->clearChildren();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    if (notice)
        layout->addWidget(makeDiffNotice(*notice, {}), fixedItem());
    auto scroll = std::make_unique<ScrollView>();
    vantor::diff::DiffViewerWidget* plainViewer = viewer.get();
    // The viewer is as wide as the pane and as tall as its rows at that width (a narrow pane shows
    // the diff unified, a row per line); the scroll view moves it.
    scroll->sizeChanged.connect([plainViewer](SizeChangedEvent& event) {
        const int width = event.newSize().width;
        plainViewer->setGeometry({ 0, 0, width, plainViewer->heightAt(width) });
    });
    scroll->setContent(std::move(viewer));
    layout->addWidget(std::move(scroll), fillStretchItem());
    m_diffBody->setLayout(std::move(layout));
    m_diffBody->relayout();
    update();
}

void ChangesPage::showDiffAgain(const std::string& path, bool staged)
{
    if (!m_diffBody)
        return;
    auto found = path.empty() ? m_statusIndex.end() : m_statusIndex.find(path);
    const bool stillChanged = found != m_statusIndex.end() && (staged ? found->second.state != 0 : found->second.state != 2);
    if (!stillChanged) {
        m_currentDiffPath.clear();
        stopDiffLoad();
        showTreeSelectionDiff();
        return;
    }
    if (!shownViewer(m_diffBody) && m_currentDiffPath != path)
        showDiffMessage(std::string(loadingText)); // the pane was built anew with the lists
    m_currentDiffPath = path;
    m_currentDiffStaged = staged;
    loadDiff(path, staged);
}

void ChangesPage::showWholeDiff()
{
    if (m_currentDiffPath.empty())
        return;
    m_wholeDiffPath = m_currentDiffPath;
    m_wholeDiffStaged = m_currentDiffStaged;
    showDiffMessage(std::string(loadingText));
    loadDiff(m_currentDiffPath, m_currentDiffStaged);
}

void ChangesPage::stopDiffLoad()
{
    stopLoad(m_diffWorker, m_diffCancellation);
    m_diffCancellation.reset();
}

void ChangesPage::loadDiff(const std::string& path, bool staged)
{
    if (!m_loader || m_repoPath.empty())
        return;
    // Only the newest load is ever shown: one still running for another file or side reads for nobody.
    stopDiffLoad();
    if (path != m_wholeDiffPath || staged != m_wholeDiffStaged)
        m_wholeDiffPath.clear(); // a large diff asked for is asked for again when the user comes back to it
    const bool requested = path == m_wholeDiffPath && staged == m_wholeDiffStaged;
    const DiffLimits limits = requested ? m_requestedDiffLimits : m_readableDiffLimits;
    // A staged move is shown as git pairs it, as its counts count it: what changed in the move.
    const auto status = m_statusIndex.find(path);
    const std::string movedFrom = staged && status != m_statusIndex.end() ? status->second.oldPath : std::string();
    auto textLoad = movedFrom.empty() ? m_loader->loadFileDiff(m_repoPath, path, staged, limits)
                                      : m_loader->loadMovedFileDiff(m_repoPath, movedFrom, path, limits);
    m_diffWorker = m_executorSource();
    m_diffCancellation = std::make_shared<asio::cancellation_signal>();
    spawnLoad(m_diffWorker, m_uiExecutor, m_loader, loadPreparedDiff(m_loader, std::move(textLoad)), m_diffCancellation,
        ifAlive(m_alive,
            [this, path, staged, read = m_diffReads.start()](std::exception_ptr error,
                std::expected<ShownDiff, std::error_code> result) {
                onDiffLoaded(error, std::move(result), path, staged, read);
            }));
}

void ChangesPage::onDiffLoaded(std::exception_ptr error, std::expected<ShownDiff, std::error_code> result,
    const std::string& path, bool staged, std::uint64_t read)
{
    if (path != m_currentDiffPath || staged != m_currentDiffStaged || !m_diffBody)
        return; // the selection moved on while the load ran
    if (wasStopped(error, result))
        return; // a newer load of the same file took its place
    if (!m_diffReads.show(read))
        return; // the file was read again since, and that newer text is shown
    if (std::string failure = loadFailureText(error, result); !failure.empty()) {
        showDiffMessage("Could not load diff: " + failure);
        return;
    }
    showDiff(std::move(*result));
}

// [SECTION] Selections

void ChangesPage::onStagedSelectionChanged(Item* item)
{
    onListSelectionChanged(true, item);
}

void ChangesPage::onUnstagedSelectionChanged(Item* item)
{
    onListSelectionChanged(false, item);
}

void ChangesPage::onListSelectionChanged(bool staged, Item* item)
{
    TreeView* list = staged ? m_stagedList : m_unstagedList;
    TreeView* other = staged ? m_unstagedList : m_stagedList;
    if (!list || m_syncingListSelection)
        return;
    const std::size_t n = list->selectedItems().size();
    if (n > 0 && other) {
        m_syncingListSelection = true;
        other->setSelectedItems({});
        m_syncingListSelection = false;
    }
    if (n == 1 && item) {
        const auto& paths = staged ? m_stagedListPaths : m_unstagedListPaths;
        auto found = paths.find(list->selectedItems().front());
        if (found == paths.end())
            return;
        const std::string path = found->second;
        if (path != m_currentDiffPath || m_currentDiffStaged != staged) {
            m_currentDiffPath = path;
            m_currentDiffStaged = staged;
            showDiffMessage(std::string(loadingText));
            loadDiff(path, staged);
            notePickedDiff(true);
        }
        if (m_tree)
            revealInTree(path);
        return;
    }
    notePickedDiff(false);
    m_currentDiffPath.clear();
    stopDiffLoad();
    if (n >= 2)
        showDiffMessage(staged ? "Select a single staged file to view its diff" : "Select a single unstaged file to view its diff");
    else
        showDiffMessage(staged ? "Select a staged file to view its diff" : "Select a file to view its diff");
}

void ChangesPage::onTreeCurrentChanged(Item*)
{
    showTreeSelectionDiff();
}

void ChangesPage::showTreeSelectionDiff()
{
    if (!m_diffBody)
        return;
    if (!m_tree) {
        notePickedDiff(false);
        m_currentDiffPath.clear();
    stopDiffLoad();
        showDiffMessage("Select a file to view its diff");
        return;
    }
    const auto& selected = m_tree->selectedItems();
    if (selected.size() == 1) {
        auto found = m_treeEntries.find(selected.front());
        if (found != m_treeEntries.end() && found->second.kind == TreeEntry::File && isChanged(found->second.path)) {
            const TreeEntry& entry = found->second;
            // The file shown already keeps the side the user picked: a file picked in
            // the Unstaged list is revealed here and must not flip to its staged diff.
            if (entry.path == m_currentDiffPath)
                return;
            m_currentDiffPath = entry.path;
            m_currentDiffStaged = entry.checkState == 1 || entry.checkState == 2;
            showDiffMessage(std::string(loadingText));
            loadDiff(m_currentDiffPath, m_currentDiffStaged);
            notePickedDiff(true);
            return;
        }
    }
    notePickedDiff(false);
    m_currentDiffPath.clear();
    stopDiffLoad();
    showDiffMessage(selected.size() >= 2 ? "Select a single file to view its diff" : "Select a file to view its diff");
}

// [SECTION] Reveal in the tree

void ChangesPage::revealInTree(const std::string& path)
{
    if (!m_tree)
        return;
    m_pendingRevealPath = path;
    revealPendingPath();
}

void ChangesPage::revealPendingPath()
{
    if (m_pendingRevealPath.empty() || !m_tree)
        return;
    if (Item* item = treeItemOf(m_pendingRevealPath); item && m_treeEntries.at(item).kind == TreeEntry::File) {
        m_pendingRevealPath.clear();
        m_tree->selectItem(item);
        scrollTreeToItem(item);
        return;
    }
    Item* deepest = nullptr;
    std::size_t deepestLength = 0;
    for (const auto& [item, entry] : m_treeEntries) {
        if (entry.kind == TreeEntry::Folder && entry.path.size() < m_pendingRevealPath.size()
            && m_pendingRevealPath.starts_with(entry.path) && entry.path.size() > deepestLength) {
            deepest = const_cast<Item*>(item);
            deepestLength = entry.path.size();
        }
    }
    if (deepest && !m_treeEntries.at(deepest).childrenLoaded) {
        if (!m_treeEntries.at(deepest).loadingChildren)
            deepest->setExpanded(true); // starts its listing; the reveal goes on when it lands
        return;
    }
    m_pendingRevealPath.clear();
}

void ChangesPage::scrollTreeToItem(Item* item)
{
    if (!m_tree || !m_tree->style())
        return;
    const std::optional<std::size_t> row = m_tree->rowOf(item);
    if (!row)
        return;
    const float h = m_tree->style()->rowHeight;
    const int offset = int(float(*row) * h - 2 * h);
    m_tree->setScrollOffset(offset < 1 ? 0 : offset);
}

} // namespace vantor::desktop
