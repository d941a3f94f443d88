// Repositories git refuses to read, opened in the real main window on the
// offscreen backend: every page and card that would show a spinner or
// "Loading…" ends it with git's words instead, and the refresh (Ctrl+R)
// loads them all once the repository is mended. Pictures of the failed
// pages, light and dark.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/changes/changesPage.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/conflicts/conflictResolutionPage.h"
#include "desktop/conflicts/threeWayConflictView.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/stashes/stashesPage.h"
#include "tests/desktop/mainWindow/chords.h"
#include "tests/desktop/mainWindow/widgetSearch.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

using namespace vantor::test::chords;
namespace fs = std::filesystem;

namespace {

class LoadFailureTest : public vantor::test::MainWindowFixture {
protected:
    vantor::desktop::HistoryPage& history() { return *window->pages().historyPage; }
    vantor::desktop::ChangesPage& changes() { return *static_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage); }
    vantor::desktop::StashesPage& stashes() { return *static_cast<vantor::desktop::StashesPage*>(window->pages().stashesPage); }

    /** A repository with a commit, a change in the working tree and a stash; its HEAD made garbage. */
    fs::path makeBrokenRepository(const std::string& name)
    {
        const fs::path repo = sandbox.makeRepo(name);
        sandbox.commitFile(repo, "a.txt", "a\n", "first");
        sandbox.writeFile(repo, "a.txt", "stashed\n");
        sandbox.git(repo, { "stash" });
        sandbox.writeFile(repo, "a.txt", "changed\n");
        breakHead(repo);
        return repo;
    }
    /** A repository in a merge that stopped on a conflict in a.txt. */
    fs::path makeConflictedRepository(const std::string& name)
    {
        const fs::path repo = sandbox.makeRepo(name);
        sandbox.commitFile(repo, "a.txt", "base\n", "base");
        sandbox.git(repo, { "checkout", "-q", "-b", "topic" });
        sandbox.commitFile(repo, "a.txt", "topic\n", "topic");
        sandbox.git(repo, { "checkout", "-q", "main" });
        sandbox.commitFile(repo, "a.txt", "main\n", "main");
        sandbox.tryGit(repo, { "merge", "topic" });
        return repo;
    }
    void breakHead(const fs::path& repo) { std::ofstream(repo / ".git" / "HEAD", std::ios::trunc) << "garbage\n"; }
    void mendHead(const fs::path& repo) { std::ofstream(repo / ".git" / "HEAD", std::ios::trunc) << "ref: refs/heads/main\n"; }

    /** Opens `repo` and waits until the history page says why it could not; git's words. */
    std::string openFailing(const fs::path& repo)
    {
        EXPECT_TRUE(window->openRepository(repo).has_value()) << "the folder holds a repository";
        EXPECT_TRUE(runUntil([&] { return history().hasLoadFailed(); })) << history().message();
        EXPECT_TRUE(history().message().starts_with("Error: ")) << history().message();
        return history().message().substr(std::string_view("Error: ").size());
    }

    /** How many labels under `root` read `text`. */
    static std::size_t labelsReading(glimra::ui::Widget& root, const std::string& text)
    {
        return std::ranges::count(vantor::test::labelTexts(root), text);
    }

    void refresh() { key(Key::Character, Ctrl, "r"); }

    /** How many labels of the Changes page read "0" and how many "1": the counts beside Staged and Unstaged. */
    std::pair<std::size_t, std::size_t> countsShown() { return { labelsReading(changes(), "0"), labelsReading(changes(), "1") }; }
};

} // namespace

TEST_F(LoadFailureTest, EveryPageEndsItsLoadingInGitsWordsAndTheRefreshLoadsItOnceMended)
{
    const fs::path repo = makeBrokenRepository("broken");
    const std::string words = openFailing(repo);
    ASSERT_FALSE(words.empty());

    auto* sidebar = window->sidebarController();
    ASSERT_TRUE(runUntil([&] { return sidebar->loadFailureItem() != nullptr; })) << "the sidebar shows why it has no refs";
    EXPECT_EQ(sidebar->loadFailureItem()->text, words);

    showTab(changes());
    ASSERT_TRUE(runUntil([&] { return !changes().isLoading(); })) << "the changes page ends its spinners";
    EXPECT_EQ(changes().loadFailure(), words);
    EXPECT_EQ(labelsReading(changes(), words), 3u) << "in the Staged, Unstaged and Working tree cards";
    EXPECT_EQ(changes().tree(), nullptr);

    showTab(stashes());
    ASSERT_TRUE(runUntil([&] { return !stashes().isLoadingStashes(); })) << "the stashes page ends its \"Loading…\"";
    EXPECT_EQ(stashes().loadFailure(), words);
    EXPECT_EQ(labelsReading(stashes(), words), 1u);
    EXPECT_FALSE(vantor::test::showsLabel(stashes(), "Loading\u2026"));

    // Mended outside the client: the refresh reads the stashes page, the history and the sidebar again.
    mendHead(repo);
    refresh();
    ASSERT_TRUE(runUntil([&] { return stashes().stashes().size() == 1u; })) << ::testing::PrintToString(vantor::test::labelTexts(stashes()));
    EXPECT_TRUE(stashes().loadFailure().empty());
    EXPECT_EQ(labelsReading(stashes(), words), 0u);
    ASSERT_TRUE(runUntil([&] { return history().snapshot().loaded && sidebar->hasSnapshot(); }))
        << "the history's failure is tried again from any tab";
    EXPECT_FALSE(history().hasLoadFailed());
    EXPECT_EQ(sidebar->loadFailureItem(), nullptr);
    EXPECT_NE(sidebar->itemForRef("refs/heads/main"), nullptr);

    showTab(changes());
    refresh();
    ASSERT_TRUE(runUntil([&] { return !changes().isLoading() && changes().workingChanges().unstaged.size() == 1u; }));
    EXPECT_TRUE(changes().loadFailure().empty());
    EXPECT_EQ(labelsReading(changes(), words), 0u);
    ASSERT_TRUE(runUntil([&] { return changes().tree() && !changes().tree()->roots().empty(); })) << "the tree is listed";
}

// Broken while open: a refresh that fails replaces what the pages showed
// (it may be gone by now) with git's words, and the next one after mending
// shows the repository again.
TEST_F(LoadFailureTest, ARefreshThatFailsReplacesTheListsShownAndTheNextOneRestoresThem)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.writeFile(repo, "a.txt", "stashed\n");
    sandbox.git(repo, { "stash" });
    sandbox.writeFile(repo, "a.txt", "changed\n");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    showTab(changes());
    ASSERT_TRUE(runUntil([&] { return !changes().isLoading() && changes().workingChanges().unstaged.size() == 1u; }));
    EXPECT_EQ(countsShown(), (std::pair<std::size_t, std::size_t> { 1, 1 })) << "nothing staged, a file unstaged";
    showTab(stashes());
    ASSERT_TRUE(runUntil([&] { return stashes().stashes().size() == 1u; }));

    breakHead(repo);
    refresh();
    ASSERT_TRUE(runUntil([&] { return !stashes().loadFailure().empty(); }));
    EXPECT_TRUE(stashes().stashes().empty()) << "no stash is offered for Apply, Pop or Drop";
    EXPECT_EQ(labelsReading(stashes(), stashes().loadFailure()), 1u);
    showTab(changes());
    refresh();
    ASSERT_TRUE(runUntil([&] { return !changes().loadFailure().empty(); }));
    EXPECT_TRUE(changes().workingChanges().unstaged.empty());
    EXPECT_EQ(labelsReading(changes(), changes().loadFailure()), 3u);
    EXPECT_EQ(countsShown(), (std::pair<std::size_t, std::size_t> { 0, 0 })) << "no count where git listed nothing";

    mendHead(repo);
    refresh();
    ASSERT_TRUE(runUntil([&] { return changes().loadFailure().empty() && changes().workingChanges().unstaged.size() == 1u; }));
    EXPECT_EQ(countsShown(), (std::pair<std::size_t, std::size_t> { 1, 1 }));
    showTab(stashes());
    refresh();
    ASSERT_TRUE(runUntil([&] { return stashes().loadFailure().empty() && stashes().stashes().size() == 1u; }));
}

TEST_F(LoadFailureTest, TheConflictPageEndsItsSpinnerInGitsWordsAndTheRefreshListsTheConflicts)
{
    const fs::path repo = makeConflictedRepository("conflicted");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] { return history().snapshot().loaded; }));

    breakHead(repo);
    window->showConflictResolution();
    auto* page = static_cast<vantor::desktop::ConflictResolutionPage*>(window->pages().conflictResolutionPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(runUntil([&] { return !page->isLoading(); })) << "the spinner ends";
    ASSERT_FALSE(page->loadFailure().empty());
    EXPECT_EQ(labelsReading(*page, page->loadFailure()), 1u);
    EXPECT_TRUE(page->files().empty());

    mendHead(repo);
    refresh();
    ASSERT_TRUE(runUntil([&] { return page->files().size() == 1u; })) << "the refresh reads the conflicts again";
    EXPECT_TRUE(page->loadFailure().empty());
}

// git log refuses a value of the repository's configuration that the other
// reads ignore: the repository opens, and the history page says why it has
// no rows where they would be, until the refresh reads them.
TEST_F(LoadFailureTest, AHistoryStreamThatFailsShowsGitsWordsInTheTableAndTheRefreshReadsItAgain)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, { "config", "log.abbrevCommit", "garbage" });
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] { return !history().historyFailure().empty(); })) << history().message();
    const std::string words = history().historyFailure();
    EXPECT_NE(words.find("bad boolean config value 'garbage' for 'log.abbrevcommit'"), std::string::npos) << words;
    EXPECT_FALSE(history().hasLoadFailed()) << "the rest of the repository loaded";
    // git show refuses the same value: the details of HEAD's commit say the same words in their own panel, once read.
    ASSERT_TRUE(runUntil([&] { return history().detailFailure() == words; })) << history().detailFailure();
    ASSERT_NE(history().detailPanel(), nullptr);
    EXPECT_EQ(labelsReading(*history().detailPanel(), words), 1u);
    EXPECT_EQ(labelsReading(history(), words), 2u) << "the table says them once, where its rows would be";
    ASSERT_NE(history().historyTable(), nullptr);
    EXPECT_EQ(history().historyTable()->rowCount(), 0u);

    sandbox.git(repo, { "config", "--unset", "log.abbrevCommit" });
    refresh();
    ASSERT_TRUE(runUntil([&] { return history().historyTable() && history().historyTable()->rowCount() == 1u; }));
    EXPECT_TRUE(history().historyFailure().empty());
    // The details panel said the same words for the commit it could not read; its own reload follows the rows.
    EXPECT_TRUE(runUntil([&] { return labelsReading(history(), words) == 0u; }))
        << ::testing::PrintToString(vantor::test::labelTexts(history()));
}

// The conflicted path is a folder now: its text cannot be read, and the
// three-way view says so in place of the panes until the refresh reads the
// file again.
TEST_F(LoadFailureTest, AConflictFileThatCannotBeReadShowsTheWordsInTheThreeWayView)
{
    const fs::path repo = makeConflictedRepository("conflicted");
    const std::string merged = sandbox.readFile(repo, "a.txt");
    fs::remove(repo / "a.txt");
    fs::create_directories(repo / "a.txt" / "inside");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] { return history().snapshot().loaded; }));

    window->showConflictResolution();
    auto* page = static_cast<vantor::desktop::ConflictResolutionPage*>(window->pages().conflictResolutionPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(runUntil([&] { return page->view() && !page->view()->failure().empty(); }))
        << ::testing::PrintToString(vantor::test::labelTexts(*page));
    EXPECT_EQ(page->files().size(), 1u) << "the list still names the file";
    EXPECT_FALSE(page->view()->hasContent());
    EXPECT_EQ(labelsReading(*page, page->view()->failure()), 1u);

    fs::remove_all(repo / "a.txt");
    sandbox.writeFile(repo, "a.txt", merged);
    refresh();
    ASSERT_TRUE(runUntil([&] { return page->view() && page->view()->hasContent(); }));
    EXPECT_TRUE(page->view()->failure().empty());
    EXPECT_EQ(page->view()->conflictCount(), 1);
}

// git diff refuses a value of the configuration given after the list was read:
// the diff pane says so in git's words.
TEST_F(LoadFailureTest, AFailedDiffOnTheChangesPageSaysGitsWords)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.writeFile(repo, "a.txt", "changed\n");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] { return history().snapshot().loaded; }));
    showTab(changes());
    ASSERT_TRUE(runUntil([&] { return changes().hasLineCounts() && changes().unstagedList()
        && changes().unstagedList()->roots().size() == 1u; }));

    // Read by git's runs from now on, from the sandbox's own HOME: outside the repository, where a
    // watcher would reload the lists, and not through the environment, which workers read meanwhile.
    sandbox.git(repo, { "config", "--global", "diff.noprefix", "garbage" });
    glimra::ui::TreeView& list = *changes().unstagedList();
    list.setSelectedItems({ list.roots().front().get() });
    const std::string opening = "Could not load diff: ";
    const auto failureShown = [&] {
        const auto texts = vantor::test::labelTexts(changes());
        return std::ranges::find_if(texts, [&](const std::string& text) { return text.starts_with(opening); }) != texts.end();
    };
    ASSERT_TRUE(runUntil(failureShown)) << ::testing::PrintToString(vantor::test::labelTexts(changes()));
    EXPECT_TRUE(vantor::test::showsLabel(changes(), opening + "bad boolean config value 'garbage' for 'diff.noprefix'"))
        << ::testing::PrintToString(vantor::test::labelTexts(changes()));
}

// A status run that fails leaves the Changes page's panes saying why in git's
// words: its fatal message, the last it wrote also after megabytes that a
// clean filter wrote, where such a run was stopped past 4 MiB of error output
// and quoted a line from the middle of what the filter wrote.
TEST_F(LoadFailureTest, AStatusThatFailsShowsGitsWordsInTheChangesPanes)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> breakRepository;
        std::string words;
    };
    const Case cases[] = {
        { "an index git cannot read",
          [](const fs::path& repo) { std::ofstream(repo / ".git" / "index", std::ios::trunc) << "garbage"; },
          "git status failed: .git/index: index file smaller than expected" },
        { "a required clean filter that writes megabytes of warnings and fails",
          [this](const fs::path& repo) {
              std::ofstream(repo / ".git" / "info" / "attributes") << "*.txt filter=flood\n";
              sandbox.git(repo, { "config", "filter.flood.clean",
                                  "sh -c 'echo clean: reading the file >&2; yes clean: still warning | head -c 6291456 >&2; exit 1'" });
              sandbox.git(repo, { "config", "filter.flood.required", "true" });
              // Same size, another time: git reads the file again, through the filter.
              const fs::path file = repo / "a.txt";
              fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(24));
          },
          "git status failed: a.txt: clean filter 'flood' failed" },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path repo = sandbox.makeRepo("project" + std::to_string(number++));
        sandbox.commitFile(repo, "a.txt", "a\n", "first");
        c.breakRepository(repo);
        ASSERT_TRUE(window->openRepository(repo).has_value());
        showTab(changes());
        ASSERT_TRUE(runUntil([&] { return changes().repoPath() == repo && !changes().loadFailure().empty(); }));
        EXPECT_EQ(changes().loadFailure(), c.words);
        EXPECT_EQ(labelsReading(changes(), c.words), 3u) << "in the Staged, Unstaged and Working tree cards";
        EXPECT_EQ(labelsReading(changes(), "0"), 0u) << "the Staged and Unstaged cards count no files git did not list";
    }
}

TEST_F(LoadFailureTest, WritesPicturesOfTheFailedPagesLightAndDark)
{
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    struct Case {
        bool dark;
        const char* changesFile;
        const char* stashesFile;
        const char* historyFile;
    };
    const Case cases[] = { { false, "changes-failed-light.png", "stashes-failed-light.png", "history-failed-light.png" },
        { true, "changes-failed-dark.png", "stashes-failed-dark.png", "history-failed-dark.png" } };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changesFile);
        makeWindowInTheme(c.dark);
        const std::string words = openFailing(makeBrokenRepository("broken" + std::to_string(number++)));
        ASSERT_TRUE(runUntil([&] { return window->sidebarController()->loadFailureItem() != nullptr; }));
        showTab(changes());
        ASSERT_TRUE(runUntil([&] { return !changes().isLoading(); }));
        app.offscreen().processPending();
        EXPECT_TRUE(native().picture().writePng((folder / c.changesFile).string()));
        showTab(stashes());
        ASSERT_TRUE(runUntil([&] { return !stashes().isLoadingStashes(); }));
        app.offscreen().processPending();
        EXPECT_TRUE(native().picture().writePng((folder / c.stashesFile).string()));
        const fs::path failingLog = sandbox.makeRepo("failing-log" + std::to_string(number));
        sandbox.commitFile(failingLog, "a.txt", "a\n", "first");
        sandbox.git(failingLog, { "config", "log.abbrevCommit", "garbage" });
        ASSERT_TRUE(window->openRepository(failingLog).has_value());
        showTab(history());
        ASSERT_TRUE(runUntil([&] { return !history().historyFailure().empty(); }));
        app.offscreen().processPending();
        EXPECT_TRUE(native().picture().writePng((folder / c.historyFile).string()));
        std::cout << "pictures: " << (folder / c.changesFile).string() << ", " << c.stashesFile << ", " << c.historyFile
                  << '\n';
    }
}
