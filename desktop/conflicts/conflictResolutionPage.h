#pragma once

// ConflictResolutionPage: the full-window page on which the user resolves the
// conflicts a merge, cherry-pick, revert or rebase left in the working tree.
// The left pane lists the conflicted and already staged entries; the entry
// picked is shown in the three-way view under an action bar. The page keeps
// the user's choices per file while they move between files, and asks the
// main window to stage the resolved file (writing new content first) or to
// remove it: it never runs a git write itself. After a successful stage the
// main window calls reload, and the page moves on to the next conflicted file.
//
// Files whose sides are not text the view can show (binary, or not UTF-8) are
// never composed: the user keeps one side's bytes whole or deletes the file.
//
// UI thread only; the two queries run on workers through the page's own
// loader, and their results are dropped when the page is gone, the repository
// changed or another file was picked meanwhile.

#include "desktop/conflicts/conflictMarkers.h"
#include "desktop/loader/conflictSides.h"
#include "desktop/loader/mergeFile.h"
#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace glimra::ui {
class FlexLayout;
class ResizablePanel;
class ScrollView;
}

namespace vantor {
class SettingsStore;
}

namespace boost::asio {
class cancellation_signal;
}

namespace vantor::desktop {

class ConflictFileList;
class GitRepoLoader;
class Panel;
class ThreeWayConflictView;

/** A conflicted file's working-tree text and the length of the markers git writes into it. */
struct ConflictFileText {
    std::string text;
    int markerSize = defaultConflictMarkerSize;
    /** The file was not read: it is this large, more than a person resolves by reading it. */
    std::optional<std::uint64_t> largeSize;
};

/** A conflicted text larger than this is shown only when asked: reading it into the view takes long and much memory. */
inline constexpr std::size_t readableConflictBytes = 4u << 20;

class ConflictResolutionPage : public glimra::ui::Widget {
public:
    /** Without a settings store the page has no loader: it shows what it has and loads nothing. */
    ConflictResolutionPage(std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
                           boost::asio::any_io_executor uiExecutor, std::filesystem::path assetsDir,
                           vantor::SettingsStore* settingsStore);
    ~ConflictResolutionPage() override;

    /**
     * Shows `repository`'s merge state: the list is loaded anew and the first
     * conflicted entry picked. The files in conflict then stay listed, as
     * resolved, once resolved, also when resolved to what HEAD has.
     */
    void setRepository(std::filesystem::path repository);
    /** Loads the list again; the page keeps showing the old one until it arrives. */
    void reload();
    /** Picks an entry (a path as git prints it) and loads its text. */
    void selectFile(const std::string& path);
    /**
     * The size above which a conflicted text is shown only when asked, and the
     * largest read when asked (beyond it the file cannot be resolved here);
     * tests lower them.
     */
    void setConflictTextLimits(std::size_t readable, std::size_t largest)
    {
        m_readableConflictBytes = readable;
        m_conflictTextLimit = largest;
    }

    /** The back link's text, "Repository" or "Rebase"; read at the next rebuild. */
    std::string breadcrumbRoot = "Repository";

    glimra::ui::Signal<> backRequested;
    /** Stage this file; with content, write it to the file first. */
    glimra::ui::Signal<std::filesystem::path, std::optional<std::string>> stageResolvedFileRequested;
    /** Remove this file from the index and the working tree. */
    glimra::ui::Signal<std::filesystem::path> removeConflictedFileRequested;

    // For the main window and tests.
    const std::filesystem::path& repositoryPath() const { return m_repositoryPath; }
    const std::vector<MergeFile>& files() const { return m_files; }
    bool isLoading() const { return m_loading; }
    /** What the last load of the file list failed with, shown in place of the list; empty after a success. */
    const std::string& loadFailure() const { return m_loadFailure; }
    const std::string& selectedPath() const { return m_selectedPath; }
    /** The path whose text the view shows; empty while it shows none. */
    const std::string& shownPath() const { return m_shownPath; }
    /** True while the shown file is resolved by keeping one side's bytes whole. */
    bool isShowingWholeSides() const { return m_wholeSides.has_value(); }
    ThreeWayConflictView* view() const { return m_view; }
    Panel* actionBar() const { return m_actionBar; }
    ConflictFileList* fileList() const { return m_fileList; }
    glimra::ui::ResizablePanel* fileListPanel() const { return m_fileListPanel; }
    bool isFileListCollapsed() const { return m_fileListCollapsed; }
    void toggleFileList();

    // The action bar's operations.
    void markResolved();
    void stageAsIs();
    /** Keeps the whole file of one side (1 ours, 2 theirs), or deletes it (0), in a file shown as whole sides. */
    void chooseWholeSide(int choice);

private:
    /** The action bar's height on one line; each further line adds a button's height and the gap. */
    static constexpr int actionBarLineHeight = 44;

    void rebuild();
    std::unique_ptr<glimra::ui::Widget> buildBreadcrumb();
    std::unique_ptr<glimra::ui::Widget> buildBody();
    std::unique_ptr<Panel> buildActionBarPanel();
    void selectAutomatically();

    void onMergeFilesLoaded(std::exception_ptr error, std::expected<std::vector<MergeFile>, std::error_code> result,
                            const std::vector<std::string>& resolvedConflicts);
    void keepResolvedConflictsListed(const std::vector<std::string>& resolvedConflicts);
    void onConflictFileTextLoaded(std::exception_ptr error, std::expected<ConflictFileText, std::error_code> result,
                                  std::weak_ptr<bool> alive, std::uint64_t generation, std::string path);
    void onConflictSidesLoaded(std::exception_ptr error, std::expected<ConflictSides, std::error_code> result,
                               std::weak_ptr<bool> alive, std::uint64_t generation, std::string path);
    void loadConflictSides(const std::string& path);
    /** A new signal for the next load of the selected file, on `m_fileLoadWorker`. */
    std::shared_ptr<boost::asio::cancellation_signal> nextFileLoadSignal();
    /** Stops the load of a file in flight: its git is killed, its answer dropped. */
    void stopFileLoad();
    void showText(const std::string& path, ConflictFileText text);
    void showWholeSides(const std::string& path, ConflictSides sides);
    void showFileFailure(const std::string& failure);
    /** Says how large the selected file is, with a button that reads it all the same. */
    void showLargeFile(std::uint64_t size);
    /** Reads the selected file again, however large, up to the largest text the page reads. */
    void showWholeFile();
    bool isModifyDelete() const { return m_selectedKind == 4 || m_selectedKind == 5; }
    /** True when the view holds the selected file's content: the only state in which it may be resolved. */
    bool viewShowsSelection() const;
    void saveShownChoices();
    /**
     * True when `staged` holds no whole conflict, or the user, asked, still
     * wants it staged; false as well when the view changed meanwhile.
     */
    bool confirmStagingMarkers(std::string_view staged);

    // The file list pane (conflictResolutionPageFileList.cpp).
    std::unique_ptr<glimra::ui::ResizablePanel> buildFileListPanel();
    std::unique_ptr<glimra::ui::Widget> buildFileListContent();
    std::unique_ptr<glimra::ui::Widget> buildFileListStrip();
    void postToggleFileList();
    void syncFileListSelection();
    void scrollSelectedFileIntoView();

    // The action bar (conflictResolutionPageActionBar.cpp).
    void populateActionBar();
    void populateModifyDeleteBar(glimra::ui::FlexLayout& layout);
    void populateWholeSidesBar(glimra::ui::FlexLayout& layout);

    std::function<boost::asio::any_io_executor()> m_nextWorkerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    std::filesystem::path m_assetsDir;
    std::shared_ptr<GitRepoLoader> m_loader; // shared with the running queries, which may outlive the page
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::filesystem::path m_repositoryPath;
    std::vector<MergeFile> m_files;
    // Every path listed in conflict since the page was pointed at the repository.
    std::set<std::string> m_sessionConflicts;
    bool m_loading = false;
    std::string m_loadFailure;
    std::string m_selectedPath;
    std::string m_wholeTextPath; // the large file the user asked to see; empty: none
    std::size_t m_readableConflictBytes = readableConflictBytes;
    std::size_t m_conflictTextLimit = conflictTextLimit;
    int m_selectedKind = 0;
    std::string m_shownPath; // the path whose content the view holds
    std::optional<ConflictSides> m_wholeSides; // set while the shown file is resolved by whole sides
    bool m_wholeSideDeletion = false;
    std::optional<ConflictFileText> m_textAwaitingSides; // the working-tree text while the sides decide how to show it
    ConflictFileText m_shownText; // the working-tree text the view shows; empty for whole sides
    std::uint64_t m_textLoadGeneration = 0;
    std::shared_ptr<boost::asio::cancellation_signal> m_fileLoadCancellation; // the load of a file in flight
    boost::asio::any_io_executor m_fileLoadWorker;                             // and its worker
    glimra::ui::ResizablePanel* m_fileListPanel = nullptr;
    glimra::ui::Widget* m_fileListContent = nullptr;
    ConflictFileList* m_fileList = nullptr;
    glimra::ui::ScrollView* m_fileListScroll = nullptr;
    bool m_fileListCollapsed = false;
    int m_fileListWidth = 260;
    std::string m_selectAfterReload;
    ThreeWayConflictView* m_view = nullptr;
    Panel* m_actionBar = nullptr;
    std::unordered_map<std::string, std::vector<int>> m_savedChoices;
    std::vector<glimra::ui::ScopedConnection> m_viewConnections;
};

} // namespace vantor::desktop
