// Changes made behind the client's back (in a terminal, by another program)
// show on the changes page at the next refresh, whichever way the refresh
// comes: the rows of the tree and of the Staged and Unstaged lists are what
// git status and the folders on disk say at that moment, and what the user
// opened, picked and typed stays as they left it.

#include "tests/desktop/changes/changesFixture.h"

#include "common/searchPath.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/toolbarIconButton.h"
#include "desktop/sidebar/sidebarController.h"
#include "diff/unifiedDiffParser.h"
#include "glimra/ui/button.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textField.h"
#include "tests/desktop/mainWindow/chords.h"
#include "tests/desktop/mainWindow/widgetSearch.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/lateGit.h"
#include "tests/support/scopedEnvironment.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

using chords::Ctrl;

// The changes page's git status, as GIT_TRACE shows it: the history's and the tests' own differ.
constexpr std::string_view pageStatusRead = "status --porcelain -z --branch --untracked-files=normal --ignore-submodules=all";

/** One path of `git status --porcelain -z`: its two letters; a rename's source is left out. */
struct StatusLine {
    char x = ' ';
    char y = ' ';
    std::string path;
};

/** The ways a user asks the client to show the repository as it is now. */
enum class Refresh { CtrlR, TreeCardButton, FocusRegained, AfterStaging, RepositoryChosenAgain };

std::string refreshName(const ::testing::TestParamInfo<Refresh>& info)
{
    switch (info.param) {
    case Refresh::CtrlR:
        return "CtrlR";
    case Refresh::TreeCardButton:
        return "TreeCardButton";
    case Refresh::FocusRegained:
        return "FocusRegained";
    case Refresh::AfterStaging:
        return "AfterStaging";
    case Refresh::RepositoryChosenAgain:
        return "RepositoryChosenAgain";
    }
    return "unknown";
}

/** A change made in a terminal while the page shows the repository. */
struct OutsideChange {
    const char* name;
    std::function<void(vantor::testing::GitSandbox&, const fs::path&)> make;
};

class ChangesPageOutsideChangeTest : public ChangesFixture {
protected:
    /**
     * main: README.md, src/app.cpp, src/util/text.cpp and docs/guide.md, with
     * README.md modified, src/staged.txt staged, todo.txt and notes.txt
     * untracked. Branch other: no docs/, other-only.txt, another src/app.cpp.
     */
    fs::path makeTemplate(const std::string& name = "template")
    {
        const fs::path repo = sandbox.makeRepo(name);
        sandbox.commitFile(repo, "README.md", "# project\n", "first");
        sandbox.commitFile(repo, "src/app.cpp", "int main()\n{\n    return 0;\n}\n", "app");
        sandbox.commitFile(repo, "src/util/text.cpp", "// text\n", "util");
        sandbox.commitFile(repo, "docs/guide.md", "# Guide\n", "docs");
        sandbox.git(repo, { "switch", "-q", "-c", "other" });
        sandbox.git(repo, { "rm", "-q", "-r", "docs" });
        sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 2;\n}\n");
        sandbox.writeFile(repo, "other-only.txt", "other\n");
        sandbox.commitAll(repo, "other");
        sandbox.git(repo, { "switch", "-q", "main" });
        sandbox.writeFile(repo, "README.md", "# project, changed\n");
        sandbox.writeFile(repo, "src/staged.txt", "staged\n");
        sandbox.git(repo, { "add", "src/staged.txt" });
        sandbox.writeFile(repo, "todo.txt", "todo\n");
        sandbox.writeFile(repo, "notes.txt", "notes\n");
        return repo;
    }

    /** A copy of the template, opened on the Changes tab with src/ and src/util/ open. */
    fs::path openCopy(const fs::path& from, const std::string& name)
    {
        const fs::path repo = sandbox.path(name);
        fs::copy(from, repo, fs::copy_options::recursive);
        openOnChanges(repo);
        EXPECT_NE(treeItem("src/util/text.cpp"), nullptr);
        waitForPage();
        return repo;
    }

    void refreshBy(Refresh how)
    {
        switch (how) {
        case Refresh::CtrlR:
            key(Key::Character, Ctrl, "r");
            break;
        case Refresh::TreeCardButton: {
            auto* button = findChild<vantor::desktop::ToolbarIconButton>(page().sidePanel());
            ASSERT_NE(button, nullptr);
            click(centreOf(*button)); // the card's first icon button: refresh, then fold
            break;
        }
        case Refresh::FocusRegained:
            native().gainFocus();
            break;
        case Refresh::AfterStaging: {
            Item* todo = page().treeItemOf("todo.txt");
            ASSERT_NE(todo, nullptr);
            clickCheckBox(todo);
            ASSERT_TRUE(page().isBusy());
            waitForOperation();
            break;
        }
        case Refresh::RepositoryChosenAgain: {
            glimra::ui::Select* select = window->sidebarController()->repositorySelect();
            select->setFocus(true);
            key(Key::Enter); // opens on the open repository's row
            key(Key::Enter); // and picks it again
            ASSERT_TRUE(runUntil([this] { return !window->isCheckingRepositoryToOpen(); }));
            ASSERT_FALSE(page().isVisible()) << "the repository opened again on its history";
            const auto& pages = window->tabView()->pages();
            clickTab(std::size_t(std::ranges::find(pages, window->pages().changesPage) - pages.begin()));
            ASSERT_TRUE(page().isVisible());
            break;
        }
        }
        waitForPage();
    }

    static std::vector<StatusLine> parseStatus(const std::string& porcelain)
    {
        std::vector<StatusLine> lines;
        for (std::size_t at = 0; at < porcelain.size();) {
            const std::size_t end = porcelain.find('\0', at);
            const std::string record = porcelain.substr(at, end - at);
            at = end + 1;
            lines.push_back({ record[0], record[1], record.substr(3) });
            if (record[0] == 'R' || record[0] == 'C')
                at = porcelain.find('\0', at) + 1; // the source of the rename
        }
        return lines;
    }

    static bool holdsAFile(const fs::path& folder)
    {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_directory())
                return true;
        }
        return false;
    }

    static std::string nameOf(const std::string& path)
    {
        const std::string trimmed = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
        const std::size_t slash = trimmed.rfind('/');
        return path.substr(slash == std::string::npos ? 0 : slash + 1);
    }

    /**
     * The children of `folder` as a user expects them: what is on disk (a
     * folder when it holds a file) and what git status names there (a
     * tracked file deleted from disk still shows), folders first, then by
     * name without regard to case.
     */
    static std::vector<std::string> expectedChildren(const fs::path& repo, const std::string& folder,
        const std::vector<StatusLine>& status)
    {
        std::set<std::string> paths;
        const fs::path directory = repo / folder;
        if (fs::is_directory(directory)) {
            for (const auto& entry : fs::directory_iterator(directory)) {
                const std::string name = entry.path().filename().string();
                if (name == ".git")
                    continue;
                if (!entry.is_directory())
                    paths.insert(folder + name);
                else if (holdsAFile(entry.path()))
                    paths.insert(folder + name + "/");
            }
        }
        for (const StatusLine& line : status) {
            if (!line.path.starts_with(folder) || line.path == folder)
                continue;
            const std::string rest = line.path.substr(folder.size());
            const std::size_t slash = rest.find('/');
            paths.insert(slash == std::string::npos ? line.path : folder + rest.substr(0, slash + 1));
        }
        std::vector<std::string> children(paths.begin(), paths.end());
        const auto lowered = [](const std::string& path) {
            std::string name = nameOf(path);
            std::ranges::transform(name, name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            return name;
        };
        std::ranges::sort(children, [&](const std::string& a, const std::string& b) {
            if (a.ends_with('/') != b.ends_with('/'))
                return a.ends_with('/');
            return lowered(a) < lowered(b);
        });
        return children;
    }

    /** The tree's rows, top to bottom, as they must be: the top level and every folder open in the tree. */
    void expectedRows(const fs::path& repo, const std::string& folder, const std::vector<StatusLine>& status,
        std::vector<std::string>& rows)
    {
        for (const std::string& path : expectedChildren(repo, folder, status)) {
            rows.push_back(path);
            const Item* item = page().treeItemOf(path);
            if (path.ends_with('/') && item && item->expanded)
                expectedRows(repo, path, status, rows);
        }
    }

    /** The tree's row of `path` as git status has it: text, check box and its state. */
    void expectRowAsStatusSays(const std::string& path, const std::vector<StatusLine>& status)
    {
        SCOPED_TRACE(path);
        const Item* item = page().treeItemOf(path);
        ASSERT_NE(item, nullptr);
        const vantor::desktop::StagingTreeView& tree = *page().tree();
        const std::string name = nameOf(path);
        const auto stateOf = [](const StatusLine& line) {
            return line.x == '?' ? 0 : line.x != ' ' && line.y != ' ' ? 1 : line.x != ' ' ? 2 : 0;
        };
        if (path.ends_with('/')) {
            std::set<int> states;
            for (const StatusLine& line : status) {
                if (line.path.starts_with(path))
                    states.insert(stateOf(line));
            }
            EXPECT_EQ(item->text, name);
            EXPECT_EQ(tree.isItemCheckable(item), !states.empty()) << "a folder has a box when a change lies in it";
            if (!states.empty()) {
                EXPECT_EQ(tree.itemCheckState(item), states.size() > 1 ? 1 : *states.begin());
            }
            return;
        }
        const auto line = std::ranges::find(status, path, &StatusLine::path);
        const bool inUntrackedFolder = std::ranges::any_of(status, [&](const StatusLine& l) {
            return l.x == '?' && l.path.ends_with('/') && path.starts_with(l.path);
        });
        if (line != status.end() && line->x != '?') {
            const char letter = line->y != ' ' ? line->y : line->x;
            EXPECT_TRUE(item->text.starts_with(std::string(1, letter) + "  " + name)) << item->text;
            EXPECT_TRUE(tree.isItemCheckable(item));
            EXPECT_EQ(tree.itemCheckState(item), stateOf(*line));
        } else {
            const bool untracked = line != status.end() || inUntrackedFolder;
            EXPECT_EQ(item->text, name);
            EXPECT_EQ(tree.isItemCheckable(item), untracked) << "only a changed or untracked file has a box";
            if (untracked) {
                EXPECT_EQ(tree.itemCheckState(item), 0);
            }
        }
    }

    /** "M path" of each row of a list, sorted; the same of git status's column. */
    std::vector<std::string> listRows(glimra::ui::TreeView* list)
    {
        std::vector<std::string> rows;
        if (!list)
            return rows;
        for (const auto& root : list->roots()) {
            const std::string* path = page().listPathOf(root.get());
            rows.push_back(std::string(1, root->text.front()) + " " + (path ? *path : "?"));
        }
        std::ranges::sort(rows);
        return rows;
    }
    static std::vector<std::string> statusColumn(const std::vector<StatusLine>& status, bool staged)
    {
        std::vector<std::string> rows;
        for (const StatusLine& line : status) {
            const char letter = staged ? line.x : line.y;
            if (line.x != '?' && letter != ' ')
                rows.push_back(std::string(1, letter) + " " + line.path);
        }
        std::ranges::sort(rows);
        return rows;
    }

    /** The tree's rows and both lists against git status and the disk, now. */
    void expectPageAsGitSays(const fs::path& repo)
    {
        const std::vector<StatusLine> status =
            parseStatus(sandbox.git(repo, { "status", "--porcelain", "-z", "--untracked-files=normal" }));
        std::vector<std::string> rows;
        expectedRows(repo, "", status, rows);
        std::vector<std::string> shown;
        for (const auto& row : page().tree()->visibleRows()) {
            const std::string* path = nullptr;
            for (const std::string& candidate : rows) {
                if (page().treeItemOf(candidate) == row.item)
                    path = &candidate;
            }
            shown.push_back(path ? *path : "(row " + row.item->text + ")");
        }
        EXPECT_EQ(shown, rows) << "the tree's rows, top to bottom";
        for (const std::string& path : rows)
            expectRowAsStatusSays(path, status);
        EXPECT_EQ(listRows(page().stagedList()), statusColumn(status, true)) << "the Staged list";
        EXPECT_EQ(listRows(page().unstagedList()), statusColumn(status, false)) << "the Unstaged list";
        EXPECT_EQ(page().commitMessageField() != nullptr, !statusColumn(status, true).empty())
            << "the commit card shows while something is staged";
        if (auto* button = dynamic_cast<glimra::ui::Button*>(page().commitButton())) {
            const std::string branch = sandbox.git(repo, { "branch", "--show-current" });
            EXPECT_EQ(button->text(), "Commit to " + (branch.empty() ? "HEAD" : branch.substr(0, branch.size() - 1)))
                << "the button names the branch git commits to";
        }
    }

    template<typename T>
    static T* findChild(glimra::ui::Widget* from)
    {
        if (!from)
            return nullptr;
        if (auto* found = dynamic_cast<T*>(from))
            return found;
        for (const auto& child : from->children()) {
            if (auto* found = findChild<T>(child.get()))
                return found;
        }
        return nullptr;
    }
};

const OutsideChange outsideChanges[] = {
    { "a new file at the top", [](auto& git, const fs::path& repo) { git.writeFile(repo, "new-file.txt", "new\n"); } },
    { "a new folder with a file", [](auto& git, const fs::path& repo) { git.writeFile(repo, "fresh/inner.txt", "in\n"); } },
    { "a new file in an opened folder",
        [](auto& git, const fs::path& repo) { git.writeFile(repo, "src/util/added.cpp", "// added\n"); } },
    // notes.txt had a box while untracked: committed, it is a clean file without one.
    { "a commit", [](auto& git, const fs::path& repo) {
         git.writeFile(repo, "b.txt", "b\n");
         git.git(repo, { "add", "b.txt", "notes.txt" });
         git.git(repo, { "commit", "-q", "-m", "outside" });
     } },
    { "a file deleted from disk", [](auto&, const fs::path& repo) { fs::remove(repo / "src/util/text.cpp"); } },
    // docs/ held only the guide: the folder goes too.
    { "a deletion committed", [](auto& git, const fs::path& repo) {
         git.git(repo, { "rm", "-q", "docs/guide.md" });
         git.git(repo, { "commit", "-q", "-m", "no docs" });
     } },
    { "a rename", [](auto& git, const fs::path& repo) { git.git(repo, { "mv", "src/app.cpp", "src/main.cpp" }); } },
    { "a change restored", [](auto& git, const fs::path& repo) { git.git(repo, { "restore", "README.md" }); } },
    { "a stash and a switch to another branch", [](auto& git, const fs::path& repo) {
         git.git(repo, { "stash", "-q" });
         git.git(repo, { "switch", "-q", "other" });
     } },
    { "a new branch checked out", [](auto& git, const fs::path& repo) { git.git(repo, { "checkout", "-q", "-b", "topic" }); } },
};

class ChangesPageRefreshTest : public ChangesPageOutsideChangeTest, public ::testing::WithParamInterface<Refresh> { };

TEST_P(ChangesPageRefreshTest, ShowsWhatGitStatusAndTheFoldersSayAfterEveryOutsideChange)
{
    const fs::path shape = makeTemplate();
    int made = 0;
    for (const OutsideChange& change : outsideChanges) {
        SCOPED_TRACE(change.name);
        const fs::path repo = openCopy(shape, "case-" + std::to_string(made++));
        ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo)) << "before the change";
        Item* opened = page().treeItemOf("src/");
        change.make(sandbox, repo);
        refreshBy(GetParam());
        EXPECT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
        EXPECT_EQ(page().treeItemOf("src/"), opened) << "the folder opened stays, opened";
        EXPECT_TRUE(opened->expanded);
    }
}

INSTANTIATE_TEST_SUITE_P(EachRefresh, ChangesPageRefreshTest,
    ::testing::Values(Refresh::CtrlR, Refresh::TreeCardButton, Refresh::FocusRegained, Refresh::AfterStaging,
        Refresh::RepositoryChosenAgain),
    refreshName);

// The user looks at the history, a terminal switches the branch, and the
// history, refreshed, names the new one: the Changes tab shown again reads the
// working tree, which the switch may have changed in every file.
TEST_F(ChangesPageOutsideChangeTest, ABranchSwitchedElsewhereIsReadAgainWhenTheHistoryNamesIt)
{
    const fs::path repo = openCopy(makeTemplate(), "switched");
    ASSERT_TRUE(runUntil([this] { return page().branchName() == "main"; }));
    waitForPage();
    ASSERT_NE(listRow(page().unstagedList(), "README.md"), nullptr);

    clickTab(0); // History
    sandbox.git(repo, { "stash", "-q" });
    sandbox.git(repo, { "switch", "-q", "other" });
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runUntil([this] { return window->pages().historyPage->snapshot().currentBranch == "other"; }));
    clickTab(1); // Changes
    ASSERT_TRUE(page().isVisible());
    EXPECT_EQ(page().branchName(), "other");
    waitForPage();
    ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
    EXPECT_EQ(page().unstagedList(), nullptr) << "git status is clean but for the untracked files";
    EXPECT_NE(page().treeItemOf("other-only.txt"), nullptr);
    EXPECT_EQ(page().treeItemOf("docs/"), nullptr);
}

// The repository chosen again in the selector after a branch switch elsewhere:
// the Changes tab shown next reads it for both once.
TEST_F(ChangesPageOutsideChangeTest, ChoosingTheRepositoryAgainAfterASwitchElsewhereReadsItOnce)
{
    const fs::path repo = openCopy(makeTemplate(), "chosen-again");
    ASSERT_TRUE(runUntil([this] { return page().branchName() == "main"; }));
    waitForPage();
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string());
    sandbox.git(repo, { "stash", "-q" });
    sandbox.git(repo, { "switch", "-q", "other" });

    glimra::ui::Select* select = window->sidebarController()->repositorySelect();
    select->setFocus(true);
    key(Key::Enter);
    key(Key::Enter);
    ASSERT_TRUE(runUntil([this] { return window->pages().historyPage->snapshot().currentBranch == "other"; }));
    clickTab(1); // Changes: stale since the repository was opened again, and on another branch
    waitForPage();
    EXPECT_EQ(page().branchName(), "other");
    ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
    EXPECT_EQ(vantor::testing::gitRunsInTrace(trace, pageStatusRead), 1u);
}

// Opening reads git status once: the branch the history names after the page
// has loaded (the page loaded before the history knew it) only labels the
// commit button, and a history that had named it already names nothing new.
TEST_F(ChangesPageOutsideChangeTest, OpeningReadsGitStatusOnceWhenTheHistoryNamesTheBranchEarlyOrLate)
{
    const fs::path shape = makeTemplate();
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string());
    const auto statusReads = [&] {
        return vantor::testing::gitRunsInTrace(trace, pageStatusRead);
    };
    const auto& pages = window->tabView()->pages();
    const std::size_t changesTab = std::size_t(std::ranges::find(pages, window->pages().changesPage) - pages.begin());

    for (const bool historyFirst : { false, true }) {
        SCOPED_TRACE(historyFirst ? "the history had named the branch" : "the page loaded first");
        const std::size_t before = statusReads();
        const fs::path repo = sandbox.path(historyFirst ? "early" : "late");
        fs::copy(shape, repo, fs::copy_options::recursive);
        ASSERT_TRUE(window->openRepository(repo).has_value());
        if (historyFirst) {
            ASSERT_TRUE(runUntil([&] { return window->pages().historyPage->snapshot().repoPath == repo.string(); }));
        }
        clickTab(changesTab);
        ASSERT_TRUE(runUntil([this] { return page().branchName() == "main"; }));
        ASSERT_TRUE(runUntil([&] { return window->pages().historyPage->snapshot().statusKnown; }));
        waitForPage();
        ASSERT_NE(button("Commit to main"), nullptr);
        EXPECT_EQ(statusReads() - before, 1u);
        ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
    }
}

// A detached HEAD has one name, whether the history or the page's own git
// status names it: the history's snapshot landing beside the page's read
// takes it for no change of branch, and reads nothing again.
TEST_F(ChangesPageOutsideChangeTest, ADetachedHeadIsReadOnceWhoeverNamesItFirst)
{
    const fs::path repo = makeTemplate("detached");
    sandbox.git(repo, { "checkout", "-q", "--detach", "HEAD~1" });
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string());
    const auto statusReads = [&] { return vantor::testing::gitRunsInTrace(trace, pageStatusRead); };

    openOnChanges(repo);
    ASSERT_TRUE(runUntilSettled([this] { return window->pages().historyPage->snapshot().statusKnown; }));
    waitForPage();
    EXPECT_EQ(window->pages().historyPage->snapshot().currentBranch, "HEAD");
    EXPECT_EQ(page().branchName(), "HEAD");
    EXPECT_NE(button("Commit to HEAD"), nullptr);
    EXPECT_EQ(statusReads(), 1u);

    // Back to the window: the history and the page read again, the page once.
    native().gainFocus();
    waitForPage();
    EXPECT_EQ(statusReads(), 2u);
    ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
}

// A reload that finds new rows builds the lists and the card anew; the user
// goes on as before: the folders opened and the tree's selection and scroll
// stay, the rows picked in a list are picked again, and the message being
// typed keeps the keys.
TEST_F(ChangesPageOutsideChangeTest, AReloadKeepsTheFoldersTheSelectionTheScrollTheMessageAndTheFocus)
{
    const fs::path shape = makeTemplate();
    for (int i = 0; i < 40; ++i)
        sandbox.writeFile(shape, "src/util/u" + std::to_string(100 + i) + ".txt", "untracked\n");
    const fs::path repo = openCopy(shape, "kept");
    vantor::desktop::StagingTreeView& tree = *page().tree();
    clickRow(*page().stagedList(), listRow(page().stagedList(), "src/staged.txt")); // picks it in the tree too
    Item* picked = page().treeItemOf("src/util/u139.txt");
    ASSERT_NE(picked, nullptr);
    tree.selectItem(picked); // scrolls down to it
    const int scrolled = tree.scrollOffset();
    ASSERT_GT(scrolled, 0);
    click(centreOf(*page().commitMessageField()));
    type("half");

    sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 3;\n}\n"); // a new Unstaged row
    sandbox.writeFile(repo, "src/util/a-new.txt", "new\n");                       // a new row above the selection
    key(Key::Character, Ctrl, "r");
    waitForPage();
    ASSERT_NE(listRow(page().unstagedList(), "src/app.cpp"), nullptr) << "the new row built new lists and a new card";
    ASSERT_NE(page().treeItemOf("src/util/a-new.txt"), nullptr);
    EXPECT_EQ(page().treeItemOf("src/util/u139.txt"), picked);
    EXPECT_EQ(tree.selectedItems(), std::vector<Item*> { picked });
    EXPECT_EQ(tree.scrollOffset(), scrolled);
    EXPECT_TRUE(page().treeItemOf("src/util/")->expanded);
    ASSERT_NE(page().stagedList(), nullptr);
    ASSERT_EQ(page().stagedList()->selectedItems().size(), 1u);
    EXPECT_EQ(*page().listPathOf(page().stagedList()->selectedItems().front()), "src/staged.txt");
    EXPECT_TRUE(page().commitMessageField()->hasFocus());
    type(" typed");
    EXPECT_EQ(page().commitMessageField()->text(), "half typed");

    // Keys in a list stay in its new one.
    clickRow(*page().unstagedList(), listRow(page().unstagedList(), "README.md"));
    ASSERT_TRUE(page().unstagedList()->hasFocus());
    fs::remove(repo / "src/util/text.cpp");
    key(Key::Character, Ctrl, "r");
    waitForPage();
    ASSERT_NE(listRow(page().unstagedList(), "src/util/text.cpp"), nullptr);
    EXPECT_TRUE(page().unstagedList()->hasFocus());
    EXPECT_TRUE(page().unstagedList()->isSelected(listRow(page().unstagedList(), "README.md")));
}

// An untracked file has a check box; once committed it is a clean file like
// any other: no box, and Delete offered, whether it lay at the top or in a
// folder git status listed as one untracked entry.
TEST_F(ChangesPageOutsideChangeTest, AFileCommittedThroughThePageLosesItsCheckBox)
{
    const fs::path repo = openCopy(makeTemplate(), "committed");
    sandbox.writeFile(repo, "scratch/a.txt", "a\n");
    key(Key::Character, Ctrl, "r");
    waitForPage();
    for (const char* path : { "notes.txt", "scratch/a.txt" }) {
        Item* item = treeItem(path);
        ASSERT_NE(item, nullptr) << path;
        waitForPage();
        EXPECT_TRUE(page().tree()->isItemCheckable(item)) << path << " is untracked";
        clickCheckBox(item);
        waitForOperation();
    }
    click(centreOf(*page().commitMessageField()));
    type("Keep the notes");
    click(centreOf(*page().commitButton()));
    waitForOperation();
    ASSERT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "Keep the notes\n");

    ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
    for (const char* path : { "notes.txt", "scratch/a.txt" }) {
        SCOPED_TRACE(path);
        Item* item = page().treeItemOf(path);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(page().tree()->isItemCheckable(item));
        const auto rect = page().tree()->itemRect(item);
        ASSERT_TRUE(rect.has_value());
        page().onTreeContextMenu({ rect->left + 80, (rect->top + rect->bottom) / 2 });
        ASSERT_NE(page().contextMenu(), nullptr);
        ASSERT_EQ(page().contextMenu()->items().size(), 1u);
        EXPECT_EQ(page().contextMenu()->items().front()->text(), "Delete") << "a clean file can be deleted";
        page().contextMenuPopup()->close();
    }
}

// Work skipped for speed: when git status lists the same rows, the lists and
// the card stay as they are; the diff shown and the line counts still follow
// a file changed further behind the client's back.
TEST_F(ChangesPageOutsideChangeTest, AReloadThatFindsTheSameRowsKeepsTheListsButShowsTheFileAsItIsNow)
{
    const fs::path repo = openCopy(makeTemplate(), "same-rows");
    glimra::ui::TreeView* unstaged = page().unstagedList();
    ASSERT_NE(unstaged, nullptr);
    clickRow(*unstaged, listRow(unstaged, "README.md"));
    ASSERT_NE(shownDiff(), nullptr);
    EXPECT_EQ(listRow(unstaged, "README.md")->text, "M  README.md   +1 \u22121");
    glimra::ui::TextField* field = page().commitMessageField();
    ASSERT_NE(field, nullptr);

    sandbox.writeFile(repo, "README.md", "# project, changed again\n\nand again\n");
    native().gainFocus();
    waitForPage();
    EXPECT_EQ(page().unstagedList(), unstaged) << "the same rows: the lists stay";
    EXPECT_EQ(page().commitMessageField(), field);
    EXPECT_TRUE(unstaged->isSelected(listRow(unstaged, "README.md")));
    EXPECT_EQ(listRow(unstaged, "README.md")->text, "M  README.md   +3 \u22121");
    const auto now = vantor::diff::parseFileDiff(sandbox.git(repo, { "diff", "--", "README.md" }));
    ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff() == now; })) << "the diff shown is read again";
}

// Reads overtake one another: a git status started before the user's own
// change (coming back to the window, Ctrl+R, on a working tree large enough
// for status to take a while) may answer after the read that follows it, with
// the files as they were. Once every read has landed the page shows what git
// says now. The reads of an index the client refreshes take turns (a newer one
// waits for the refresh of the older); they run side by side where it
// refreshes none, as with a split index.
class ChangesPageLateReadTest : public ChangesPageOutsideChangeTest {
protected:
    ChangesPageLateReadTest()
    {
        settings->replaceGitInstallations({ { .path = late.program().string(), .is_primary = true } });
    }

    /** The template with its index split: no read refreshes it, so reads run side by side. */
    fs::path splitTemplate()
    {
        const fs::path repo = makeTemplate("split-template");
        sandbox.git(repo, { "update-index", "--split-index" });
        return repo;
    }

    /** A reload, asked for as the user asks, whose `git` run with `arguments` answers only at late.release(). */
    void startLateReload(Refresh how, std::string_view arguments = pageStatusRead)
    {
        late.holdNext(std::string(arguments));
        refreshAsked(how);
        ASSERT_TRUE(runUntil([this] { return late.isHolding(); }));
    }

    void refreshAsked(Refresh how)
    {
        if (how == Refresh::CtrlR)
            key(Key::Character, Ctrl, "r");
        else
            native().gainFocus();
    }

    vantor::testing::LateGit late { sandbox.path("late-git"), vantor::findExecutableOnPath("git") };
};

// Until git has listed the files, the Staged and Unstaged cards count none:
// their spinners stand under titles without a count, where they counted 0.
TEST_F(ChangesPageLateReadTest, TheCardsCountTheirFilesOnlyOnceGitHasListedThem)
{
    const auto counts = [this] {
        std::vector<std::string> numbers;
        for (const std::string& text : labelTexts(page()))
            if (!text.empty() && std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); }))
                numbers.push_back(text);
        return numbers;
    };
    const fs::path repo = makeTemplate();
    late.holdNext(std::string(pageStatusRead));
    ASSERT_TRUE(window->openRepository(repo).has_value());
    const auto& pages = window->tabView()->pages();
    const auto changesTab = std::ranges::find(pages, window->pages().changesPage);
    ASSERT_NE(changesTab, pages.end());
    clickTab(std::size_t(changesTab - pages.begin()));
    ASSERT_TRUE(runUntil([this] { return late.isHolding(); }));
    app.offscreen().processPending();
    ASSERT_TRUE(page().isLoading());
    EXPECT_EQ(counts(), std::vector<std::string> {}) << "nothing counted while git lists the files";

    late.release();
    waitForPage();
    EXPECT_EQ(counts(), (std::vector<std::string> { "1", "1" })) << "src/staged.txt; README.md (the untracked files are the tree's)";
}

TEST_F(ChangesPageLateReadTest, AFileTickedWhileAReloadIsSlowStaysStagedWhenTheReloadAnswers)
{
    const fs::path repo = openCopy(splitTemplate(), "ticked");
    startLateReload(Refresh::FocusRegained);
    Item* todo = page().treeItemOf("todo.txt");
    ASSERT_NE(todo, nullptr);
    clickCheckBox(todo);
    ASSERT_TRUE(page().isBusy());
    ASSERT_TRUE(runUntil([this] { return !page().isBusy(); })) << "the staging's own reload lands first";
    ASSERT_NE(listRow(page().stagedList(), "todo.txt"), nullptr);

    late.release();
    waitForPage();
    ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
    EXPECT_EQ(page().tree()->itemCheckState(page().treeItemOf("todo.txt")), 2);
}

// The slow read refreshes the index: the staging's own reload waits for it, and
// lands after it, with the file staged.
TEST_F(ChangesPageLateReadTest, AFileTickedWhileARefreshIsSlowIsStagedOnceItHasLanded)
{
    const fs::path repo = openCopy(makeTemplate(), "ticked-refreshed");
    startLateReload(Refresh::FocusRegained);
    clickCheckBox(page().treeItemOf("todo.txt"));
    ASSERT_TRUE(page().isBusy());

    late.release();
    waitForPage();
    ASSERT_TRUE(runUntil([this] { return !page().isBusy(); }));
    ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
    EXPECT_NE(listRow(page().stagedList(), "todo.txt"), nullptr);
    EXPECT_EQ(page().tree()->itemCheckState(page().treeItemOf("todo.txt")), 2);
}

// The operation's own reload is the slow one: a newer read, landing first, shows the staging done.
TEST_F(ChangesPageLateReadTest, AStagingWhoseOwnReloadIsSlowEndsWithANewerReload)
{
    const fs::path repo = openCopy(splitTemplate(), "own-reload-late");
    late.holdNext(std::string(pageStatusRead));
    clickCheckBox(page().treeItemOf("todo.txt"));
    ASSERT_TRUE(runUntil([this] { return late.isHolding(); })) << "the staging's own reload";
    EXPECT_TRUE(page().isBusy());
    native().gainFocus();
    ASSERT_TRUE(runUntil([this] { return !page().isBusy(); })) << "the newer read ends the busy state";
    ASSERT_NE(listRow(page().stagedList(), "todo.txt"), nullptr);

    late.release();
    waitForPage();
    EXPECT_FALSE(page().isBusy());
    ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
}

TEST_F(ChangesPageLateReadTest, ACommitMadeWhileAReloadIsSlowIsNotOfferedAgainWhenTheReloadAnswers)
{
    const fs::path repo = openCopy(splitTemplate(), "committed");
    startLateReload(Refresh::FocusRegained);
    click(centreOf(*page().commitMessageField()));
    type("Add the staged file");
    click(centreOf(*page().commitButton()));
    ASSERT_TRUE(page().isBusy());
    ASSERT_TRUE(runUntil([this] { return !page().isBusy(); })) << "the commit's own reload lands first";
    ASSERT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "Add the staged file\n");
    ASSERT_EQ(page().commitMessageField(), nullptr);

    late.release();
    waitForPage();
    ASSERT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
    EXPECT_EQ(page().stagedList(), nullptr);
    EXPECT_EQ(page().commitMessageField(), nullptr) << "nothing to commit twice";
}

TEST_F(ChangesPageLateReadTest, AFileSavedWhileAReloadIsSlowShowsOnceEveryReadHasLanded)
{
    const fs::path shape = splitTemplate();
    for (const Refresh first : { Refresh::CtrlR, Refresh::FocusRegained }) {
        SCOPED_TRACE(first == Refresh::CtrlR ? "Ctrl+R" : "focus regained");
        const fs::path repo = openCopy(shape, first == Refresh::CtrlR ? "saved-after-ctrl-r" : "saved-after-focus");
        startLateReload(first);
        // Saved in an editor, then back to the window.
        sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 7;\n}\n");
        sandbox.writeFile(repo, "saved.txt", "saved\n");
        native().gainFocus();
        ASSERT_TRUE(runUntil([&] { return listRow(page().unstagedList(), "src/app.cpp") != nullptr; }))
            << "the read after the save lands first";

        late.release();
        waitForPage();
        EXPECT_NO_FATAL_FAILURE(expectPageAsGitSays(repo));
        EXPECT_NE(listRow(page().unstagedList(), "src/app.cpp"), nullptr);
        EXPECT_NE(page().treeItemOf("saved.txt"), nullptr);
    }
}

TEST_F(ChangesPageLateReadTest, TheDiffShownIsTheFileAsItIsOnceEveryReadHasLanded)
{
    const fs::path repo = openCopy(makeTemplate(), "diff");
    clickRow(*page().unstagedList(), listRow(page().unstagedList(), "README.md"));
    ASSERT_NE(shownDiff(), nullptr);
    sandbox.writeFile(repo, "README.md", "# project, saved once\n");
    // The reload reads the diff shown again, and that read answers late.
    startLateReload(Refresh::CtrlR, "diff --no-color --no-ext-diff --no-textconv --no-renames -- README.md");
    sandbox.writeFile(repo, "README.md", "# project, saved twice\n");
    native().gainFocus();
    const auto now = vantor::diff::parseFileDiff(sandbox.git(repo, { "diff", "--", "README.md" }));
    ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff() == now; })) << "the newer read lands first";

    late.release();
    waitForPage();
    ASSERT_NE(shownDiff(), nullptr);
    EXPECT_TRUE(shownDiff()->diff() == now) << "the diff as it is now stays";
}

TEST_F(ChangesPageOutsideChangeTest, WritesLightAndDarkPicturesOfFilesAndFoldersMadeOutside)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = openCopy(makeTemplate(dark ? "dark-template" : "light-template"), dark ? "dark-outside" : "light-outside");
        sandbox.writeFile(repo, "new-file.txt", "new\n");
        sandbox.writeFile(repo, "fresh/inner.txt", "in\n");
        sandbox.writeFile(repo, "src/util/added.cpp", "// added\n");
        key(Key::Character, Ctrl, "r");
        waitForPage();
        ASSERT_NE(page().treeItemOf("fresh/"), nullptr);
        ASSERT_NE(page().treeItemOf("new-file.txt"), nullptr);
        ASSERT_NE(page().treeItemOf("src/util/added.cpp"), nullptr);
        treeItem("fresh/inner.txt");
        waitForPage();
        clickRow(*page().unstagedList(), listRow(page().unstagedList(), "README.md"));
        ASSERT_NE(shownDiff(), nullptr);
        app.offscreen().processPending();
        const auto written = app.offscreen().writePictures(directory, std::string("changesPage-outside-") + (dark ? "dark" : "light"));
        EXPECT_FALSE(written.empty());
    }
}

} // namespace
} // namespace vantor::test
