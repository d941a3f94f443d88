#pragma once

// StashesPage: the "Stashes" tab. Lists the stashes of the open repository,
// the files of the selected one with its ref, branch and date and the Apply,
// Pop and Drop buttons, and the side-by-side diff of the selected file.
//
// The page only reads: three loader queries run on workers (a diff is parsed
// there too, as a long one takes a while) and their results
// come back on the UI thread, each checked against what the page shows now
// (repository, file-list generation, diff path) before it is used. A click on
// Apply, Pop or Drop only emits the stash's index and commit id; the main
// window runs the command and calls setBusy, reload or setRepository. While an
// action runs the three buttons are disabled, and after it until the list is
// read again: until then an index may name another stash than the row shows.
//
// Everything is rebuilt rather than patched: a changed stash list or another
// selected stash rebuilds the page, a file list only the files card, a diff
// only the diff card. Widget pointers below are valid until the next rebuild.
//
// UI thread only.

#include "desktop/historyPage/runningLoads.h"
#include "desktop/kit/sidePanelWidth.h"
#include "desktop/loader/diffText.h"
#include "desktop/loader/stashEntry.h"
#include "desktop/loader/workingChanges.h"
#include "diff/preparedDiff.h"
#include "glimra/common/signal.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/widget.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace glimra::ui {
class Button;
class ResizablePanel;
}

namespace vantor {
class SettingsStore;
}

namespace boost::asio {
class cancellation_signal;
}

namespace vantor::desktop {

struct ShownDiff;

class GitRepoLoader;

class StashesPage : public glimra::ui::Widget {
public:
    /** Without a settings store the page has no loader: it keeps its messages and loads nothing. */
    StashesPage(std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
        boost::asio::any_io_executor uiExecutor, std::filesystem::path assetsDir, vantor::SettingsStore* settingsStore);
    ~StashesPage() override;

    /** Shows "Loading…" for `repository` and loads its stashes; results for an earlier repository are dropped. */
    void setRepository(std::filesystem::path repository);
    /**
     * Loads the stash list again; what is on screen stays until it arrives,
     * and after it too when it lists the same stashes.
     */
    void reload();
    /**
     * Lets go of the repository shown: the loads of it still on their way
     * end, their git with them, and the page loads nothing until
     * setRepository names one. The main window closes it here as it moves to
     * another repository, which it points the page at once shown.
     */
    void closeRepository();
    /**
     * A stash action of the main window starts (true) or has ended (false).
     * Apply, Pop and Drop are disabled from the start until a stash list whose
     * load started after the end arrives (the caller reloads): a list read
     * while the action ran, as any other operation's refresh may ask for, can
     * name stashes by indexes the action is about to change.
     */
    void setBusy(bool busy);

    const std::filesystem::path& repository() const { return m_repoPath; }
    const std::vector<StashEntry>& stashes() const { return m_stashes; }
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    const std::vector<WorkingFileChange>& files() const { return m_files; }
    bool isBusy() const { return m_busy; }
    bool isLoadingStashes() const { return m_loadingStashes; }
    /** What the last load of the stash list failed with, shown in place of the list; empty after a success. */
    const std::string& loadFailure() const { return m_loadFailure; }
    const std::string& currentDiffPath() const { return m_currentDiffPath; }
    /**
     * The limits of a diff read first, which the files' line counts keep too, and of one the user
     * asked to see anyway; tests lower them.
     */
    void setDiffLimits(DiffLimits readable, DiffLimits requested)
    {
        m_readableDiffLimits = readable;
        m_requestedDiffLimits = requested;
    }

    // The current widget tree, for the window's focus chain and for tests; null while a card shows a message.
    glimra::ui::TreeView* stashList() const { return m_stashList; }
    glimra::ui::TreeView* filesTree() const { return m_filesTree; }
    glimra::ui::Widget* diffHost() const { return m_diffHost; }
    /** The tree row of a stash index, or of a file path; null when it is not shown. */
    glimra::ui::TreeView::Item* stashItem(int index) const;
    glimra::ui::TreeView::Item* fileItem(const std::string& path) const;

    /** Apply, Pop and Drop: the selected stash's index and its commit id, as listed. */
    glimra::ui::Signal<int, std::string> applyRequested;
    glimra::ui::Signal<int, std::string> popRequested;
    glimra::ui::Signal<int, std::string> dropRequested;

    /** The stash list at the width the user gave it, narrowed for the files card's buttons. */
    void relayout() override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    template<typename T>
    using Loaded = std::expected<T, std::error_code>;

    void rebuild();
    std::unique_ptr<glimra::ui::Widget> buildListContent();
    std::unique_ptr<glimra::ui::Widget> buildFilesCard();
    std::unique_ptr<glimra::ui::Widget> buildDiffCard();
    void populateFilesList();
    void loadFiles(int index);
    void onStashSelected(glimra::ui::TreeView::Item* item);
    void onFileSelected(glimra::ui::TreeView::Item* item);
    void requestFileDiff(int index, std::string path);
    void showDiffMessage(const std::string& text);
    /**
     * The viewer with a diff parsed on the worker, under its notice where it
     * has one (diffNotice); the notice alone where the diff is large and not
     * asked for, or has no rows; "No changes for this file" where it has neither.
     */
    void showDiff(ShownDiff diff);
    /** Reads the shown file's diff again within the limits of a diff asked for. */
    void showWholeDiff();
    /** Stops the diff load in flight: its git is killed, its answer dropped. */
    void stopDiffLoad();
    /** Stops the load of a stash's files in flight: its git is killed; its generation drops its answer. */
    void stopFilesLoad();
    void onStashesLoaded(std::exception_ptr error, Loaded<std::vector<StashEntry>> result, const std::filesystem::path& repository,
        std::uint64_t generation);
    void onFilesLoaded(std::exception_ptr error, Loaded<std::vector<WorkingFileChange>> result, std::uint64_t generation);
    void onFileDiffLoaded(std::exception_ptr error, Loaded<ShownDiff> result, const std::string& path);
    void emitForSelected(glimra::ui::Signal<int, std::string>& signal);
    /** Ends or starts the disabled state of Apply, Pop and Drop. */
    void setActionsEnabled(bool enabled);
    void repaint();

    std::function<boost::asio::any_io_executor()> m_nextWorkerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    std::filesystem::path m_assetsDir;
    // Shared with the queries in flight: a query may still run on a worker after the page is gone.
    std::shared_ptr<GitRepoLoader> m_loader;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::filesystem::path m_repoPath;
    std::vector<StashEntry> m_stashes;
    bool m_loadingStashes = false;
    std::string m_loadFailure;  // the list's load failed: shown in its place
    std::string m_filesFailure; // the selected stash's files could not be read
    bool m_busy = false;        // the actions are disabled
    bool m_actionRuns = false;  // between setBusy(true) and setBusy(false)
    std::uint64_t m_listGeneration = 0; // bumped by every stash-list load
    std::uint64_t m_busyGeneration = 0; // the last load started before the action ended
    std::optional<int> m_selectedIndex;
    std::vector<WorkingFileChange> m_files;
    std::uint64_t m_filesGeneration = 0;
    SidePanelWidth m_listPanelWidth { 220, 640, 320 }; // the list's, as the user left it

    // The current widget tree.
    glimra::ui::ResizablePanel* m_listPanel = nullptr;
    const glimra::ui::Widget* m_filesHeader = nullptr; // its row of buttons shows whole
    glimra::ui::TreeView* m_stashList = nullptr;
    std::unordered_map<glimra::ui::TreeView::Item*, int> m_stashItems;
    std::vector<glimra::ui::Button*> m_actionButtons;
    glimra::ui::TreeView::Item* m_selectedStashItem = nullptr;
    glimra::ui::TreeView* m_filesTree = nullptr;
    std::unordered_map<glimra::ui::TreeView::Item*, std::string> m_fileItems;
    glimra::ui::Widget* m_filesHost = nullptr;
    glimra::ui::Widget* m_diffHost = nullptr;
    std::string m_currentDiffPath;
    // The stash and file whose large diff the user asked to see; an empty path: none.
    int m_wholeDiffIndex = 0;
    std::string m_wholeDiffPath;
    DiffLimits m_readableDiffLimits = readableDiffLimits;
    DiffLimits m_requestedDiffLimits = requestedDiffLimits;
    RunningLoads m_listLoads; // the loads of the stash list on their way
    std::shared_ptr<boost::asio::cancellation_signal> m_diffCancellation; // the diff load in flight
    boost::asio::any_io_executor m_diffWorker;                             // and its worker
    std::shared_ptr<boost::asio::cancellation_signal> m_filesCancellation; // the load of a stash's files in flight
    boost::asio::any_io_executor m_filesWorker;                             // and its worker
};

/** "stash@{0}  ·  main  ·  fix login": the ref, then the branch and the message when they are not empty. */
std::string stashRowText(const StashEntry& entry);
/** "stash@{0}  on main  ·  2024-05-01": the ref, the branch and the date part of the date. */
std::string stashInfoText(const StashEntry& entry);
/**
 * "M  docs/guide.md   +12 −3": status, path and the line counts when either is not 0 ("binary" for a
 * binary file), or "large (2.0 GiB)" for a file too large for its lines to be counted.
 */
std::string stashFileRowText(const WorkingFileChange& file);
/** The palette entry of a status letter: A success, C and R accent, D danger, M warning, else muted. */
std::size_t stashStatusPaletteEntry(char status);

} // namespace vantor::desktop
