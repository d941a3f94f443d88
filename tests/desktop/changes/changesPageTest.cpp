// The changes page in the real main window against real repositories: what
// the user ticks, picks, types and clicks reaches git exactly, and what the
// page shows is what git says.

#include "tests/desktop/changes/changesFixture.h"

#include "common/isolatedName.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/toolbarIconButton.h"
#include "desktop/loader/gitRunWatch.h"
#include "diff/unifiedDiffParser.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/event.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/chineseText.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/process.h"
#include "tests/support/scriptText.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/scopedWorkingFolder.h"
#include "tests/support/tabbedSource.h"
#include "tests/support/widgetSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <ranges>

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

class ChangesPageTest : public ChangesFixture {
protected:
    fs::path makeProject()
    {
        const fs::path repo = sandbox.makeRepo("project");
        sandbox.commitFile(repo, "README.md", "# project\n", "first");
        sandbox.commitFile(repo, "src/app.cpp", "int main()\n{\n    return 0;\n}\n", "app");
        sandbox.commitFile(repo, "src/util/text.cpp", "// text\n", "util");
        return repo;
    }

    void triggerMenuItem(const std::string& text)
    {
        glimra::ui::Menu* menu = page().contextMenu();
        ASSERT_NE(menu, nullptr);
        for (const auto& item : menu->items()) {
            if (item->text() == text) {
                item->trigger();
                return;
            }
        }
        FAIL() << "no menu item " << text;
    }

    void refreshFromTheMenu()
    {
        glimra::ui::MenuItem* refresh = menuItem("Repository", "Refresh");
        ASSERT_NE(refresh, nullptr);
        refresh->trigger();
    }

    std::vector<std::string> menuTexts()
    {
        std::vector<std::string> texts;
        if (glimra::ui::Menu* menu = page().contextMenu()) {
            for (const auto& item : menu->items())
                texts.push_back(item->text());
        }
        return texts;
    }

    // The diff of an unstaged file as it paints in view `mode`, every row of it in view.
    AreaPixels paintedDiff(const std::string& path, std::int32_t mode)
    {
        clickRow(*page().unstagedList(), listRow(page().unstagedList(), path));
        EXPECT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == path; })) << path;
        const auto viewers = vantor::testing::allWidgets<vantor::diff::DiffViewerWidget>(&page());
        EXPECT_EQ(viewers.size(), 1u);
        if (viewers.empty())
            return AreaPixels {};
        viewers.front()->setViewMode(mode);
        app.offscreen().processPending();
        EXPECT_GE(shownArea(*viewers.front()).height(), viewers.front()->contentHeight()) << "every row in view";
        return copyArea(native().picture(), shownArea(*viewers.front()));
    }

    /**
     * In the light theme and then the dark, a window showing the diff of
     * `path` in view `mode` in the repository `make` makes (given "light" or
     * "dark" to name it), its pictures written as `prefix`-light and -dark.
     */
    void writeDiffPicturesInEachTheme(const std::string& prefix, const std::function<fs::path(const std::string&)>& make,
        const std::string& path, std::int32_t mode)
    {
        const fs::path directory = fs::current_path() / "pictures";
        for (bool dark : { false, true }) {
            const std::string theme = dark ? "dark" : "light";
            SCOPED_TRACE(theme);
            makeWindowInTheme(dark);
            openOnChanges(make(theme));
            paintedDiff(path, mode);
            EXPECT_FALSE(app.offscreen().writePictures(directory, prefix + "-" + theme).empty());
        }
    }
};

TEST_F(ChangesPageTest, TickingAFileStagesItAndUnstagingFromTheStagedListPutsItBack)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 1;\n}\n");
    openOnChanges(repo);
    EXPECT_EQ(page().stagedList(), nullptr) << "nothing staged: a placeholder, no list";
    ASSERT_NE(page().unstagedList(), nullptr);
    EXPECT_EQ(page().unstagedList()->roots().front()->text, "M  src/app.cpp   +1 \u22121");
    EXPECT_EQ(page().commitMessageField(), nullptr) << "no commit card while nothing is staged";

    Item* file = treeItem("src/app.cpp");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(page().tree()->itemCheckState(file), 0);
    clickCheckBox(file);
    EXPECT_TRUE(page().isBusy()) << "the tick went to the main window";
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "diff", "--cached", "--name-only" }), "src/app.cpp\n");
    ASSERT_NE(listRow(page().stagedList(), "src/app.cpp"), nullptr);
    EXPECT_EQ(page().unstagedList(), nullptr);
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_EQ(page().tree()->itemCheckState(page().treeItemOf("src/app.cpp")), 2);
    EXPECT_TRUE(page().tree()->isItemCheckable(page().treeItemOf("src/")));
    EXPECT_EQ(page().tree()->itemCheckState(page().treeItemOf("src/")), 2) << "every change below is staged";
    EXPECT_TRUE(page().treeItemOf("src/util/")) << "the expanded folder stays listed";

    clickRow(*page().stagedList(), listRow(page().stagedList(), "src/app.cpp"));
    glimra::ui::Button* unstage = button("Unstage selected");
    ASSERT_NE(unstage, nullptr);
    click(centreOf(*unstage));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "diff", "--cached", "--name-only" }), "");
    EXPECT_EQ(sandbox.git(repo, { "diff", "--name-only" }), "src/app.cpp\n");
    EXPECT_EQ(page().commitMessageField(), nullptr);
}

TEST_F(ChangesPageTest, RevertInTheTreeThrowsAwayAnUntrackedAndAnAddedFileAndDeleteRemovesACleanOne)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "scratch.txt", "junk\n");
    sandbox.writeFile(repo, "added.txt", "new\n");
    sandbox.git(repo, { "add", "added.txt" });
    sandbox.writeFile(repo, "README.md", "# changed\n");
    openOnChanges(repo);

    // A modified file offers no Revert: only added, deleted, renamed and untracked ones do.
    Item* readme = treeItem("README.md");
    page().tree()->selectItem(readme);
    key(Key::Backspace);
    EXPECT_FALSE(page().isBusy());

    page().tree()->setSelectedItems({ treeItem("scratch.txt"), treeItem("added.txt") });
    page().tree()->setFocus(true);
    key(Key::Backspace);
    waitForOperation();
    EXPECT_FALSE(fs::exists(repo / "scratch.txt"));
    EXPECT_FALSE(fs::exists(repo / "added.txt"));
    EXPECT_EQ(gitLines(repo, { "status", "--porcelain", "-z" }), " M README.md\n");

    Item* clean = treeItem("src/util/text.cpp");
    ASSERT_NE(clean, nullptr);
    EXPECT_FALSE(page().tree()->isItemCheckable(clean));
    const auto rect = page().tree()->itemRect(clean);
    ASSERT_TRUE(rect.has_value());
    page().onTreeContextMenu({ rect->left + 80, (rect->top + rect->bottom) / 2 });
    EXPECT_EQ(menuTexts(), std::vector<std::string> { "Delete" }) << "a clean tracked file can only be deleted";
    page().contextMenuPopup()->close();
    page().tree()->setFocus(true);
    key(Key::Delete);
    waitForOperation();
    EXPECT_FALSE(fs::exists(repo / "src/util/text.cpp"));
    EXPECT_EQ(gitLines(repo, { "status", "--porcelain", "-z" }), " M README.md\nD  src/util/text.cpp\n");
}

TEST_F(ChangesPageTest, ATypedMessageWithNonAsciiTextCommitsAndAmendRewritesTheLastCommit)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    sandbox.git(repo, { "add", "README.md" });
    openOnChanges(repo);
    const std::string before = sandbox.headId(repo);

    ASSERT_NE(page().commitMessageField(), nullptr);
    auto* commit = dynamic_cast<glimra::ui::Button*>(page().commitButton());
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->text(), "Commit to " + (page().branchName().empty() ? std::string("HEAD") : page().branchName()));
    click(centreOf(*commit));
    EXPECT_FALSE(page().isBusy()) << "an empty message without amend is ignored";

    const std::string message = "Grüße — naïve ✓ 日本";
    click(centreOf(*page().commitMessageField()));
    type(message);
    EXPECT_EQ(page().commitMessageField()->text(), message);
    click(centreOf(*page().commitButton()));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%B" }), message + "\n\n");
    EXPECT_EQ(sandbox.revParse(repo, "HEAD~1"), before);
    EXPECT_EQ(page().commitMessageField(), nullptr) << "nothing staged any more";

    sandbox.writeFile(repo, "notes.txt", "later\n");
    sandbox.git(repo, { "add", "notes.txt" });
    refreshFromTheMenu();
    ASSERT_TRUE(runUntil([this] { return page().commitMessageField() != nullptr; }));
    advance(40); // a tick of the toaster: the commit's toast, still up, moves off the card
    click(centreOf(*page().amendToggle()));
    EXPECT_TRUE(page().amendToggle()->isChecked());
    click(centreOf(*page().commitMessageField()));
    type("amended");
    EXPECT_EQ(page().commitMessageField()->text(), "amended");
    click(centreOf(*page().commitButton()));
    EXPECT_TRUE(page().isBusy());
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%B" }), "amended\n\n");
    EXPECT_EQ(sandbox.revParse(repo, "HEAD~1"), before) << "amend replaced the commit, it added none";
    EXPECT_EQ(sandbox.git(repo, { "show", "--name-only", "--format=", "HEAD" }), "README.md\nnotes.txt\n");
}

// The diff of a file waits on git (its staged blob is a FIFO, as a file of
// hundreds of MiB holds git): opening another repository ends that git.
TEST_F(ChangesPageTest, OpeningAnotherRepositoryEndsTheGitOfTheDiffLeft)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# staged\n");
    sandbox.git(repo, { "add", "README.md" });
    const fs::path other = sandbox.makeRepo("other");
    sandbox.commitFile(other, "b.txt", "b\n", "first");
    openOnChanges(repo);
    const std::string blob = sandbox.revParse(repo, ":0:README.md");
    const fs::path object = repo / ".git" / "objects" / blob.substr(0, 2) / blob.substr(2);
    fs::remove(object);
    ASSERT_EQ(::mkfifo(object.c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(object, std::chrono::seconds(60));

    clickRow(*page().stagedList(), listRow(page().stagedList(), "README.md"));
    pid_t held = 0;
    ASSERT_TRUE(runUntil([&] {
        for (const auto& run : vantor::desktop::GitRunWatch::running())
            if (vantor::desktop::GitRunWatch::isOf(run, repo) && run.commandLine.ends_with(" :0:README.md"))
                held = run.pid;
        return held != 0;
    })) << "the diff never read the blob";

    ASSERT_TRUE(window->openRepository(other).has_value());
    if (window->tabView()->currentPage() == window->pages().changesPage)
        refreshFromTheMenu();
    else
        showTab(*window->pages().changesPage);
    EXPECT_TRUE(runUntil([&] { return page().repoPath() == other && vantor::testing::processEnds(held, {}); },
        std::chrono::seconds(30)))
        << "the git of the diff left still runs";
    waitForPage();
}

// The working changes, then their line counts, wait on git (a file it reads
// is a FIFO, as a working tree of large touched files holds it): leaving the
// repository, for another one or for none, ends that git at once, while the
// page waits hidden for its tab, and what it read never lands.
TEST_F(ChangesPageTest, LeavingTheRepositoryEndsTheGitOfItsWorkingChangesAndLineCounts)
{
    struct Case {
        std::string name;
        bool holdsCounts; // else the working changes' git status
        bool opensAnother; // else the repository is closed
    };
    const Case cases[] = {
        { "status", false, true }, // status reads the repository's excludes
        { "counts", true, true },  // the counts read the size of the staged blob
        { "closed", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path repo = sandbox.makeRepo("left-" + c.name);
        sandbox.commitFile(repo, "README.md", "# project\n", "first");
        sandbox.writeFile(repo, "README.md", "# staged\n");
        sandbox.git(repo, { "add", "README.md" });
        const fs::path other = sandbox.makeRepo("other-" + c.name);
        sandbox.commitFile(other, "b.txt", "b\n", "first");
        sandbox.writeFile(other, "b.txt", "changed\n");
        openOnChanges(repo);
        const std::string blob = sandbox.revParse(repo, ":0:README.md");
        const fs::path fifo = c.holdsCounts ? repo / ".git" / "objects" / blob.substr(0, 2) / blob.substr(2)
                                            : repo / ".git" / "info" / "exclude";
        fs::create_directories(fifo.parent_path());
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        vantor::testing::FifoWatchdog watchdog(fifo, std::chrono::seconds(60));

        refreshFromTheMenu();
        const pid_t held = waitForGitRun(repo, c.holdsCounts ? "git cat-file --batch-check" : "git status ");
        ASSERT_NE(held, 0) << "the page never read " << fifo;

        if (c.opensAnother)
            ASSERT_TRUE(window->openRepository(other).has_value());
        else
            window->closeRepository();
        EXPECT_FALSE(page().isVisible());
        EXPECT_TRUE(vantor::testing::processEnds(held, std::chrono::seconds(30))) << "the git of the repository left still runs";
        if (!c.opensAnother)
            continue;
        showTab(*window->pages().changesPage);
        waitForPage();
        EXPECT_EQ(page().repoPath(), other);
        EXPECT_EQ(page().loadFailure(), "");
        ASSERT_NE(page().unstagedList(), nullptr);
        EXPECT_EQ(page().unstagedList()->roots().front()->text, "M  b.txt   +1 \u22121");
        EXPECT_EQ(page().stagedList(), nullptr);
    }
}

// A reload asked in the turn the repository closes reads nothing: there is
// no repository left to read, and git told none reads the client's working
// folder.
TEST_F(ChangesPageTest, AReloadAskedAsTheRepositoryClosesReadsNothing)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    const fs::path working = sandbox.makeRepo("working-folder");
    sandbox.commitFile(working, "x.txt", "x\n", "first");
    sandbox.writeFile(working, "x.txt", "changed\n");
    openOnChanges(repo);
    vantor::testing::ScopedWorkingFolder workingFolder(working);

    refreshFromTheMenu();
    window->closeRepository();
    ASSERT_TRUE(runUntilSettled());
    EXPECT_TRUE(page().repoPath().empty());
    EXPECT_TRUE(page().workingChanges().unstaged.empty()) << "the page read the working folder";
    EXPECT_EQ(page().loadFailure(), "");
}

TEST_F(ChangesPageTest, TheMessageAndAmendTickBeingWrittenSurviveReloadsAndRepositorySwitchesUntilACommitSucceeds)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    sandbox.git(repo, { "add", "README.md" });
    sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 1;\n}\n");
    const fs::path other = sandbox.makeRepo("other");
    sandbox.commitFile(other, "b.txt", "b\n", "first");
    sandbox.writeFile(other, "b.txt", "b changed\n");
    sandbox.git(other, { "add", "b.txt" });
    // Until the reload has landed with the Unstaged row of `path` starting with `letter`.
    const auto waitForUnstagedRow = [this](const std::string& path, char letter) {
        ASSERT_TRUE(runUntil([&] {
            const Item* row = listRow(page().unstagedList(), path);
            return row && row->text.starts_with(letter);
        }));
        waitForPage();
    };

    openOnChanges(repo);
    click(centreOf(*page().commitMessageField()));
    type("Fix the readme");
    click(centreOf(*page().amendToggle()));
    ASSERT_TRUE(page().amendToggle()->isChecked());

    // Staging another file builds new lists; the card stays.
    clickCheckBox(treeItem("src/app.cpp"));
    waitForOperation();
    EXPECT_EQ(page().commitMessageField()->text(), "Fix the readme");
    EXPECT_TRUE(page().amendToggle()->isChecked());

    // Back from another application, the page reloads; a file changed meanwhile makes it build new lists.
    sandbox.writeFile(repo, "src/util/text.cpp", "// changed elsewhere\n");
    native().gainFocus();
    waitForUnstagedRow("src/util/text.cpp", 'M');
    EXPECT_EQ(page().commitMessageField()->text(), "Fix the readme");
    EXPECT_TRUE(page().amendToggle()->isChecked());

    // A reload while typing: the keys go on into the card.
    click(centreOf(*page().commitMessageField()));
    key(Key::End); // the click came soon after the first one there: a double click, which picked a word
    sandbox.writeFile(repo, "README.md", "# changed again\n");
    refreshFromTheMenu();
    waitForUnstagedRow("README.md", 'M');
    type("!");
    EXPECT_EQ(page().commitMessageField()->text(), "Fix the readme!");

    // Another repository has a card of its own; coming back brings this one's back.
    openOnChanges(other);
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_EQ(page().commitMessageField()->text(), "");
    EXPECT_FALSE(page().amendToggle()->isChecked());
    click(centreOf(*page().commitMessageField()));
    type("Other draft");
    openOnChanges(repo);
    EXPECT_EQ(page().commitMessageField()->text(), "Fix the readme!");
    EXPECT_TRUE(page().amendToggle()->isChecked());

    // A commit that fails keeps both, through the reload after it too.
    sandbox.writeFile(repo, ".git/hooks/pre-commit", "#!/bin/sh\nexit 1\n");
    fs::permissions(repo / ".git/hooks/pre-commit", fs::perms::owner_all);
    advance(40); // a tick of the toaster: the staging's toast moves off the card
    click(centreOf(*page().amendToggle()));
    ASSERT_FALSE(page().amendToggle()->isChecked());
    click(centreOf(*page().commitButton()));
    waitForOperation();
    EXPECT_EQ(window->taskRegistry().tasks().back().status, vantor::desktop::TaskStatus::failed);
    fs::remove(repo / "src/util/text.cpp");
    refreshFromTheMenu();
    waitForUnstagedRow("src/util/text.cpp", 'D');
    EXPECT_EQ(page().commitMessageField()->text(), "Fix the readme!");
    EXPECT_FALSE(page().amendToggle()->isChecked());

    // A commit that succeeds ends it, in this repository only.
    fs::remove(repo / ".git/hooks/pre-commit");
    advance(40); // a tick of the toaster: the failure's toast moves off the card
    click(centreOf(*page().commitButton()));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "Fix the readme!\n");
    EXPECT_EQ(page().commitMessageField(), nullptr) << "nothing staged any more";
    sandbox.writeFile(repo, "notes.txt", "later\n");
    sandbox.git(repo, { "add", "notes.txt" });
    refreshFromTheMenu();
    ASSERT_TRUE(runUntil([this] { return page().commitMessageField() != nullptr; }));
    EXPECT_EQ(page().commitMessageField()->text(), "");
    EXPECT_FALSE(page().amendToggle()->isChecked());
    openOnChanges(other);
    EXPECT_EQ(page().commitMessageField()->text(), "Other draft");
}

// A file saved elsewhere while the user writes the message: the reload lists
// other rows and keeps the message field itself, so the next key goes where
// the caret was, over what was selected, and undo reaches back past the reload.
TEST_F(ChangesPageTest, AReloadWithOtherRowsKeepsTheCaretTheSelectionTheUndoHistoryAndTheFocusOfTheMessage)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    sandbox.git(repo, { "add", "README.md" });
    openOnChanges(repo);
    click(centreOf(*page().amendToggle()));
    ASSERT_TRUE(page().amendToggle()->isChecked());
    click(centreOf(*page().commitMessageField()));
    type("Fix the bug");
    key(Key::Home);

    // Saved in an editor; back in the window, the page reloads and lists the file.
    const auto savedElsewhere = [&](const std::string& path) {
        sandbox.writeFile(repo, path, "saved elsewhere\n");
        native().gainFocus();
        ASSERT_TRUE(runUntil([&] { return listRow(page().unstagedList(), path) != nullptr; }));
        waitForPage();
    };
    savedElsewhere("src/app.cpp");
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_TRUE(page().commitMessageField()->hasFocus());
    EXPECT_TRUE(page().amendToggle()->isChecked());
    type("X");
    EXPECT_EQ(page().commitMessageField()->text(), "XFix the bug");

    key(Key::End);
    for (int i = 0; i < 3; ++i)
        key(Key::Left, KeyModifier::Shift);
    savedElsewhere("src/util/text.cpp");
    type("Z");
    EXPECT_EQ(page().commitMessageField()->text(), "XFix the Z") << "the selection was typed over";
    key(Key::Character, KeyModifier::Control, "z");
    EXPECT_EQ(page().commitMessageField()->text(), "XFix the bug");
    key(Key::Character, KeyModifier::Control, "z");
    EXPECT_EQ(page().commitMessageField()->text(), "Fix the bug") << "the undo history reaches back before the reloads";

    // Another file staged: the card counts it.
    clickCheckBox(treeItem("src/app.cpp"));
    waitForOperation();
    const auto shows = [this](const std::string& text) {
        return vantor::testing::findWidget<glimra::ui::Label>(page(), [&](glimra::ui::Label& label) { return label.text() == text; });
    };
    EXPECT_NE(shows("2 staged \u00B7"), nullptr);
    EXPECT_EQ(page().commitMessageField()->text(), "Fix the bug");
    EXPECT_TRUE(page().amendToggle()->isChecked());

    // A commit that succeeds while its hook stages another file: the card stays for that file, empty.
    sandbox.writeFile(repo, ".git/hooks/post-commit", "#!/bin/sh\necho later > later.txt\ngit add later.txt\n");
    fs::permissions(repo / ".git/hooks/post-commit", fs::perms::owner_all);
    click(centreOf(*page().amendToggle()));
    ASSERT_FALSE(page().amendToggle()->isChecked());
    advance(40); // a tick of the toaster: the staging's toast moves off the card
    click(centreOf(*page().commitButton()));
    waitForOperation();
    ASSERT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "Fix the bug\n");
    ASSERT_NE(listRow(page().stagedList(), "later.txt"), nullptr);
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_EQ(page().commitMessageField()->text(), "");
    EXPECT_FALSE(page().amendToggle()->isChecked());
}

// Undo and redo leave the caret where the edit they take back or make again
// was, so the next letter the user types lands there and in the commit.
TEST_F(ChangesPageTest, UndoAndRedoInTheMessagePutTheCaretWhereTheEditWasAndTheCommitHasWhatTheUserSaw)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    sandbox.git(repo, { "add", "README.md" });
    openOnChanges(repo);
    ASSERT_NE(page().commitMessageField(), nullptr);
    glimra::ui::TextField& field = *page().commitMessageField();
    const auto undo = [this] { key(Key::Character, KeyModifier::Control, "z"); };
    const auto redo = [this] { key(Key::Character, KeyModifier::Control, "y"); };

    click(centreOf(field));
    type("Fix the bug");
    key(Key::Home);
    type("X");
    undo();
    type("Y");
    EXPECT_EQ(field.text(), "YFix the bug");

    key(Key::End);
    for (int i = 0; i < 3; ++i)
        key(Key::Left, KeyModifier::Shift);
    type("c"); // over the selected "bug"
    type("rash"); // an undo step of its own: typing never merges into a replacement
    EXPECT_EQ(field.text(), "YFix the crash");
    key(Key::Home);
    undo();
    EXPECT_EQ(field.text(), "YFix the c");
    EXPECT_EQ(field.cursorPosition(), 10u) << "after the c, where the undone letters were";
    undo();
    EXPECT_EQ(field.text(), "YFix the bug");
    EXPECT_EQ(field.selectedText(), "bug") << "the text that was typed over is selected again";
    redo();
    EXPECT_EQ(field.text(), "YFix the c");
    EXPECT_EQ(field.cursorPosition(), 10u);
    type("ause");
    EXPECT_EQ(field.text(), "YFix the cause");

    click(centreOf(*page().commitButton()));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%B" }), "YFix the cause\n\n");
}

// Control+Shift+Z redoes in the message, as the Edit menu names it: the text
// the user meant to keep stays, and the commit holds it.
TEST_F(ChangesPageTest, ControlShiftZRedoesInTheMessageAndTheCommitHoldsTheRedoneText)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    sandbox.git(repo, { "add", "README.md" });
    openOnChanges(repo);
    ASSERT_NE(page().commitMessageField(), nullptr);
    glimra::ui::TextField& field = *page().commitMessageField();
    glimra::ui::MenuItem* redoItem = menuItem("Edit", "Redo");
    ASSERT_NE(redoItem, nullptr);
    ASSERT_TRUE(redoItem->shortcut().matches(Key::Character, KeyModifier::Control | KeyModifier::Shift, "Z"))
        << "the menu names the keys pressed below";

    click(centreOf(field));
    type("Fix the bug");
    advance(600); // a second typing burst: an undo step of its own
    type(" in the parser");
    key(Key::Character, KeyModifier::Control, "z");
    key(Key::Character, KeyModifier::Control, "z");
    EXPECT_EQ(field.text(), "");
    key(Key::Character, KeyModifier::Control | KeyModifier::Shift, "Z");
    EXPECT_EQ(field.text(), "Fix the bug");
    key(Key::Character, KeyModifier::Control | KeyModifier::Shift, "Z");
    EXPECT_EQ(field.text(), "Fix the bug in the parser");
    click(centreOf(*page().commitButton()));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%B" }), "Fix the bug in the parser\n\n");
}

TEST_F(ChangesPageTest, EachSideOfAFileShowsWhatGitDiffPrintsForIt)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 1;\n}\n");
    sandbox.git(repo, { "add", "src/app.cpp" });
    sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 2;\n}\n// end\n");
    openOnChanges(repo);
    treeItem("src/app.cpp"); // listed, so revealing it selects it in the tree at once

    const auto staged = vantor::diff::parseFileDiff(sandbox.git(repo, { "diff", "--cached", "--", "src/app.cpp" }));
    const auto unstaged = vantor::diff::parseFileDiff(sandbox.git(repo, { "diff", "--", "src/app.cpp" }));
    ASSERT_NE(staged, unstaged);

    clickRow(*page().stagedList(), listRow(page().stagedList(), "src/app.cpp"));
    const auto* viewer = shownDiff();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->diff(), staged);

    // The Unstaged list's pick reveals the file in the tree; the side picked stays shown.
    clickRow(*page().unstagedList(), listRow(page().unstagedList(), "src/app.cpp"));
    EXPECT_TRUE(page().tree()->isSelected(page().treeItemOf("src/app.cpp")));
    ASSERT_TRUE(runUntil([this] {
        const auto* shown = shownDiff();
        return shown && !page().currentDiffStaged() && shown->diff().hunks.size() == 1
            && shown->diff().hunks[0].lines.size() > 4;
    }));
    EXPECT_EQ(shownDiff()->diff(), unstaged);
    EXPECT_FALSE(page().currentDiffStaged());
    EXPECT_TRUE(page().stagedList()->selectedItems().empty()) << "one list's pick clears the other";
}

// Under the diff algorithm the user chose, each list's row counts the lines
// of the diff it opens: the diff is git diff's, which reads diff.algorithm,
// and the counts beside it follow the same setting.
TEST_F(ChangesPageTest, EachRowCountsTheLinesOfTheDiffItOpensUnderTheUsersDiffAlgorithm)
{
    // Lines whose diffs differ by algorithm, on either side.
    const std::string first = "a\na\nc\n\nc\nc\n{\n";
    for (const std::string algorithm : { "histogram", "patience" }) {
        SCOPED_TRACE(algorithm);
        const fs::path repo = sandbox.makeRepo("project-" + algorithm);
        sandbox.commitFile(repo, "f.txt", first, "base");
        sandbox.writeFile(repo, "f.txt", "{\nc\nc\nb\nc\n\n");
        sandbox.git(repo, { "add", "f.txt" });
        sandbox.writeFile(repo, "f.txt", first);
        sandbox.git(repo, { "config", "--global", "diff.algorithm", algorithm });
        ASSERT_NE(sandbox.git(repo, { "diff", "--cached", "--numstat" }),
            sandbox.git(repo, { "diff-index", "--cached", "--numstat", "HEAD" }))
            << "the algorithm counts otherwise than git's default";
        openOnChanges(repo);

        for (const bool staged : { true, false }) {
            SCOPED_TRACE(staged ? "staged" : "unstaged");
            glimra::ui::TreeView* list = staged ? page().stagedList() : page().unstagedList();
            ASSERT_NE(listRow(list, "f.txt"), nullptr);
            clickRow(*list, listRow(list, "f.txt"));
            const auto opened = vantor::diff::parseFileDiff(sandbox.git(repo,
                staged ? std::vector<std::string> { "diff", "--cached", "--", "f.txt" }
                       : std::vector<std::string> { "diff", "--", "f.txt" }));
            ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff() == opened; })) << "git diff's diff";
            int added = 0;
            int removed = 0;
            for (const auto& hunk : opened.hunks)
                for (const auto& line : hunk.lines) {
                    added += line.kind == vantor::diff::DiffLine::Added;
                    removed += line.kind == vantor::diff::DiffLine::Removed;
                }
            EXPECT_EQ(listRow(list, "f.txt")->text,
                "M  f.txt   +" + std::to_string(added) + " \u2212" + std::to_string(removed));
        }
    }
}

/** The lines a diff adds and removes, as its rows show them. */
std::pair<int, int> changedLines(const vantor::diff::DiffFile& diff)
{
    std::pair<int, int> lines;
    for (const auto& hunk : diff.hunks)
        for (const auto& line : hunk.lines) {
            lines.first += line.kind == vantor::diff::DiffLine::Added;
            lines.second += line.kind == vantor::diff::DiffLine::Removed;
        }
    return lines;
}

std::string numberedText(int lines)
{
    std::string text;
    for (int line = 1; line <= lines; ++line)
        text += "line " + std::to_string(line) + "\n";
    return text;
}

// A file moved with a one-line edit and staged: its row counts what the move
// changed, as git pairs the two names, and opens that diff, where it opened
// the whole file added under a row that said "+1 −0". The file's unstaged
// edit beside it opens its own diff.
TEST_F(ChangesPageTest, AStagedMoveOpensTheDiffItsRowCounts)
{
    struct Case {
        const char* what;
        std::string source;
        std::string file;
    };
    const Case cases[] = {
        { "into another folder", "notes.txt", "docs/notes.txt" },
        { "names git quotes or reads as an option", "-dash.txt", "caf\xe9 dir/new \"q\".txt" },
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path repo = sandbox.makeRepo("moved-" + std::to_string(++made));
        sandbox.commitFile(repo, c.source, numberedText(200), "base");
        fs::remove(repo / c.source);
        sandbox.writeFile(repo, c.file, numberedText(200) + "moved\n");
        sandbox.git(repo, { "add", "-A" });
        sandbox.writeFile(repo, c.file, numberedText(200) + "moved\nthen edited\n");
        openOnChanges(repo);

        for (const bool staged : { true, false }) {
            SCOPED_TRACE(staged ? "staged" : "unstaged");
            glimra::ui::TreeView* list = staged ? page().stagedList() : page().unstagedList();
            Item* row = listRow(list, c.file);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->text, std::string(staged ? "R" : "M") + "  " + c.source + " \u2192 " + c.file + "   +1 \u22120");
            clickRow(*list, row);
            const auto opened = vantor::diff::parseFileDiff(sandbox.git(repo,
                staged ? std::vector<std::string> { "diff", "--cached", "-M", "--", c.source, c.file }
                       : std::vector<std::string> { "diff", "--", c.file }));
            ASSERT_EQ(changedLines(opened), std::pair(1, 0));
            ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().hunks == opened.hunks; }))
                << "git's diff of the row's change";
        }
    }
}

// The repository changes behind the client's back after the lists were read:
// the row of a staged move, still shown as it was, opens what the index holds
// of its file now, the move as git pairs it now, or the file's own diff where
// git pairs the two names no more; never a diff of the other name, nor a
// pairing git no longer makes.
TEST_F(ChangesPageTest, AStagedMoveChangedOutsideTheClientOpensWhatTheIndexHoldsNow)
{
    const std::vector<std::string> moveNow { "diff", "--cached", "-M", "--", "a.txt", "dir/a.txt" };
    const std::vector<std::string> fileNow { "diff", "--cached", "--no-renames", "--", "dir/a.txt" };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::vector<std::string> diffNow; // git's diff of the row's file now
        std::pair<int, int> lines;
    };
    const Case cases[] = {
        { "edited again in the index",
            [this](const fs::path& repo) {
                sandbox.writeFile(repo, "dir/a.txt", numberedText(200) + "moved\nagain\n");
                sandbox.git(repo, { "add", "dir/a.txt" });
            },
            moveNow, { 2, 0 } },
        { "undone in the index, the source edited there",
            [this](const fs::path& repo) {
                sandbox.writeFile(repo, "a.txt", "edited\n" + numberedText(200));
                sandbox.git(repo, { "add", "a.txt" });
            },
            fileNow, { 201, 0 } },
        // git pairs the two names the other way round.
        { "committed and moved back",
            [this](const fs::path& repo) {
                sandbox.commitAll(repo, "move");
                sandbox.git(repo, { "mv", "dir/a.txt", "a.txt" });
            },
            fileNow, { 0, 201 } },
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path repo = sandbox.makeRepo("outside-" + std::to_string(++made));
        sandbox.commitFile(repo, "a.txt", numberedText(200), "base");
        fs::remove(repo / "a.txt");
        sandbox.writeFile(repo, "dir/a.txt", numberedText(200) + "moved\n");
        sandbox.git(repo, { "add", "-A" });
        openOnChanges(repo);

        c.change(repo);
        Item* row = listRow(page().stagedList(), "dir/a.txt");
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->text, "R  a.txt \u2192 dir/a.txt   +1 \u22120") << "the lists as they were read";
        clickRow(*page().stagedList(), row);
        const auto now = vantor::diff::parseFileDiff(sandbox.git(repo, c.diffNow));
        ASSERT_EQ(changedLines(now), c.lines);
        ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().hunks == now.hunks; }))
            << "git's diff of the file now";
    }
}

// git's own C code is indented with tabs: the diff of a changed file draws a
// tab as the spaces to its next stop of four columns and no control character
// as a box, in the hunk header and on both sides, in either view mode. The
// diff of tabs.c must paint as the diff of its twin of spaces.
TEST_F(ChangesPageTest, ADiffDrawsTabsAsSpaceToTheNextStopAndNoControlCharacterAsABox)
{
    using vantor::diff::DiffViewerWidget;
    const fs::path repo = sandbox.makeRepo("tabbed");
    sandbox.writeFile(repo, "spaces.c", spacedSource.before);
    sandbox.writeFile(repo, "tabs.c", tabbedSource.before);
    sandbox.commitAll(repo, "add both");
    sandbox.writeFile(repo, "spaces.c", spacedSource.after);
    sandbox.writeFile(repo, "tabs.c", tabbedSource.after);
    openOnChanges(repo);

    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        const AreaPixels spaced = paintedDiff("spaces.c", mode);
        const AreaPixels tabbed = paintedDiff("tabs.c", mode);
        EXPECT_EQ(firstDifferentLine(tabbed, spaced), -1) << "the line of pixels that differs";
    }
}

TEST_F(ChangesPageTest, WritesLightAndDarkPicturesOfADiffOfTabIndentedCode)
{
    const auto makeTabbed = [this](const std::string& theme) {
        const fs::path repo = sandbox.makeRepo(theme + "-tabbed");
        sandbox.commitFile(repo, "add.c", tabbedSource.before, "add");
        sandbox.writeFile(repo, "add.c", tabbedSource.after);
        return repo;
    };
    writeDiffPicturesInEachTheme("changesPage-tabs", makeTabbed, "add.c", vantor::diff::DiffViewerWidget::Bands);
}

TEST_F(ChangesPageTest, UnusualNamesReachGitExactly)
{
    const fs::path repo = makeProject();
    const std::vector<std::string> names = {
        "with space.txt", "quote \"double\" 'single'.txt", "new\nline.txt", "-leading-dash.txt",
        std::string("latin1-\xE9\xFF.txt"),
    };
    for (const std::string& name : names)
        sandbox.writeFile(repo, name, "one\n");
    sandbox.commitAll(repo, "odd names");
    for (const std::string& name : names)
        sandbox.writeFile(repo, name, "two\n");
    openOnChanges(repo);
    ASSERT_NE(page().unstagedList(), nullptr);
    ASSERT_EQ(page().unstagedList()->roots().size(), names.size());

    click(centreOf(*button("Stage all")));
    waitForOperation();
    std::vector<std::string> staged;
    const std::string listing = sandbox.git(repo, { "diff", "--cached", "--name-only", "-z" });
    for (std::size_t start = 0, end; (end = listing.find('\0', start)) != std::string::npos; start = end + 1)
        staged.push_back(listing.substr(start, end - start));
    std::vector<std::string> expected = names;
    std::ranges::sort(expected);
    std::ranges::sort(staged);
    EXPECT_EQ(staged, expected);

    // Unticking one name in the tree unstages exactly that one.
    Item* dash = treeItem("-leading-dash.txt");
    ASSERT_NE(dash, nullptr);
    clickCheckBox(dash);
    waitForOperation();
    EXPECT_EQ(gitLines(repo, { "diff", "--name-only", "-z" }), "-leading-dash.txt\n");

    click(centreOf(*button("Unstage all")));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "diff", "--cached", "--name-only" }), "");
    for (const std::string& name : names)
        EXPECT_EQ(sandbox.readFile(repo, name), "two\n") << name;
}

TEST_F(ChangesPageTest, RevertingOrUnstagingAStagedRenameKeepsBothNamesTogether)
{
    const fs::path repo = makeProject();
    sandbox.git(repo, { "mv", "README.md", "docs.md" });
    openOnChanges(repo);
    Item* row = listRow(page().stagedList(), "docs.md");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->text.starts_with("R  README.md \u2192 docs.md")) << row->text;

    // Unstaging the row names both sides: the old one comes back, the new one is untracked.
    const auto rect = page().stagedList()->itemRect(row);
    page().onStagedListContextMenu({ rect->left + 40, (rect->top + rect->bottom) / 2 });
    EXPECT_EQ(menuTexts(), (std::vector<std::string> { "Unstage", "", "Revert" }));
    triggerMenuItem("Unstage");
    EXPECT_EQ(page().busyPaths(), (std::vector<std::string> { "docs.md", "README.md" }));
    waitForOperation();
    EXPECT_EQ(gitLines(repo, { "status", "--porcelain", "-z" }), " D README.md\n?? docs.md\n");

    sandbox.git(repo, { "reset", "-q", "--hard" });
    sandbox.git(repo, { "clean", "-fdq" });
    sandbox.git(repo, { "mv", "README.md", "docs.md" });
    refreshFromTheMenu();
    ASSERT_TRUE(runUntil([this] { return listRow(page().stagedList(), "docs.md") != nullptr; }));
    row = listRow(page().stagedList(), "docs.md");
    const auto again = page().stagedList()->itemRect(row);
    page().onStagedListContextMenu({ again->left + 40, (again->top + again->bottom) / 2 });
    triggerMenuItem("Revert");
    waitForOperation();
    EXPECT_EQ(gitLines(repo, { "status", "--porcelain", "-z" }), "");
    EXPECT_EQ(sandbox.readFile(repo, "README.md"), "# project\n");
    EXPECT_FALSE(fs::exists(repo / "docs.md"));
}

/**
 * A FIFO a hook reads a line from: it holds the hook until release(), at the
 * latest when the gate goes (a failing test must not leave git waiting).
 */
class HookGate {
public:
    explicit HookGate(fs::path path)
        : m_path(std::move(path))
    {
        if (::mkfifo(m_path.c_str(), 0600) == 0)
            m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC); // read-write: opening neither waits for the hook nor loses the line
    }
    ~HookGate()
    {
        release();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HookGate(const HookGate&) = delete;
    HookGate& operator=(const HookGate&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const fs::path& path() const { return m_path; }
    /** Lets the hook go on. The gate stays open: a hook that opens it later still finds the line. */
    void release()
    {
        if (m_fd < 0 || m_released)
            return;
        m_released = ::write(m_fd, "go\n", 3) == 3;
    }

private:
    fs::path m_path;
    int m_fd = -1;
    bool m_released = false;
};

// A second click on Commit while the first commit waits on a slow pre-commit
// hook does nothing: the page stays busy until that commit ends, and the task
// list holds the one commit, without a failed one beside it.
TEST_F(ChangesPageTest, ASecondCommitClickWhileTheCommitRunsDoesNothing)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# project\nmore\n");
    sandbox.git(repo, { "add", "README.md" });
    HookGate gate(repo / ".git" / "hook-gate");
    ASSERT_TRUE(gate.isOpen());
    sandbox.writeFile(repo, ".git/hooks/pre-commit", "#!/bin/sh\nread line < '" + gate.path().string() + "'\n");
    fs::permissions(repo / ".git/hooks/pre-commit", fs::perms::owner_all);
    openOnChanges(repo);
    const auto commitTasks = [this](vantor::desktop::TaskStatus status) {
        return std::ranges::count_if(window->taskRegistry().tasks(),
            [status](const auto& task) { return task.title == "Commit" && task.status == status; });
    };

    click(centreOf(*page().commitMessageField()));
    type("Through a slow hook");
    click(centreOf(*page().commitButton()));
    ASSERT_TRUE(page().isBusy());
    ASSERT_EQ(commitTasks(vantor::desktop::TaskStatus::running), 1);
    click(centreOf(*page().commitButton()));
    app.offscreen().processPending();
    EXPECT_TRUE(page().isBusy()) << "the commit still runs";
    EXPECT_EQ(commitTasks(vantor::desktop::TaskStatus::running), 1);
    EXPECT_EQ(commitTasks(vantor::desktop::TaskStatus::failed), 0);

    gate.release();
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-2", "--format=%s" }), "Through a slow hook\nutil\n");
    EXPECT_EQ(commitTasks(vantor::desktop::TaskStatus::succeeded), 1);
    EXPECT_EQ(commitTasks(vantor::desktop::TaskStatus::failed), 0);
}

// The last staged file is unstaged elsewhere while the user types the message:
// the commit card goes, and the keys typed next change nothing (in the tree a
// space would stage the file picked there).
TEST_F(ChangesPageTest, KeysTypedAfterTheCommitCardWentChangeNothing)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# project\nmore\n");
    sandbox.git(repo, { "add", "README.md" });
    sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 1;\n}\n");
    openOnChanges(repo);
    Item* picked = treeItem("src/app.cpp");
    ASSERT_NE(picked, nullptr);
    page().tree()->selectItem(picked);
    click(centreOf(*page().commitMessageField()));
    type("Half a mess");

    sandbox.git(repo, { "reset", "-q" });
    refreshFromTheMenu();
    ASSERT_TRUE(runUntil([this] { return page().commitMessageField() == nullptr; }));
    waitForPage();
    EXPECT_FALSE(page().tree()->hasFocus());
    type("ge ");
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "diff", "--cached", "--name-only" }), "") << "nothing was staged";
    EXPECT_TRUE(page().tree()->isSelected(picked)) << "the tree's selection stays as the user left it";
}

// A file moved with git mv and nothing else changed: git counts no line
// (git diff --cached -M --numstat), and neither does the page, in its row or
// in the commit card's sums.
TEST_F(ChangesPageTest, AStagedPureRenameCountsNoLine)
{
    const fs::path repo = sandbox.makeRepo("project");
    std::string readme;
    for (int line = 1; line <= 56; ++line)
        readme += "line " + std::to_string(line) + "\n";
    sandbox.commitFile(repo, "README.md", readme, "first");
    sandbox.git(repo, { "mv", "README.md", "README-renamed.md" });
    ASSERT_EQ(sandbox.git(repo, { "diff", "--cached", "-M", "--numstat" }), "0\t0\tREADME.md => README-renamed.md\n");

    openOnChanges(repo);
    Item* row = listRow(page().stagedList(), "README-renamed.md");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, "R  README.md \u2192 README-renamed.md") << "no counts for a move that changed no line";
    const auto shows = [this](const std::string& text) {
        return vantor::testing::findWidget<glimra::ui::Label>(page(), [&](glimra::ui::Label& label) { return label.text() == text; });
    };
    EXPECT_NE(shows("+0"), nullptr) << "the commit card's sum of added lines";
    EXPECT_NE(shows("\u22120"), nullptr) << "the commit card's sum of removed lines";
}

// The commit card totals the staged text lines and says beside them how
// many staged files are binary, whose rows say "binary": a staged picture
// alone read "1 staged · +0 −0". The total follows what is staged next.
TEST_F(ChangesPageTest, TheCommitCardSaysHowManyStagedFilesAreBinary)
{
    const fs::path repo = sandbox.makeRepo("pictures");
    sandbox.writeFile(repo, "logo.png", std::string("\x01\0logo", 6));
    sandbox.writeFile(repo, "notes.txt", "one\n");
    sandbox.commitAll(repo, "first");
    sandbox.writeFile(repo, "logo.png", std::string("\x01\0new logo", 10));
    sandbox.writeFile(repo, "notes.txt", "one\ntwo\n");
    sandbox.git(repo, { "add", "logo.png" });
    openOnChanges(repo);
    const auto shows = [this](const std::string& text) {
        return vantor::testing::findWidget<glimra::ui::Label>(page(), [&](glimra::ui::Label& label) { return label.text() == text; });
    };
    EXPECT_NE(shows("1 staged \u00B7"), nullptr);
    EXPECT_NE(shows("1 binary"), nullptr) << "the card says the staged file is binary";
    EXPECT_EQ(shows("+0"), nullptr) << "a picture counts no lines";
    EXPECT_EQ(shows("\u22120"), nullptr);

    clickCheckBox(treeItem("notes.txt"));
    waitForOperation();
    ASSERT_TRUE(runUntil([&] { return shows("2 staged \u00B7") != nullptr; }));
    EXPECT_NE(shows("+1"), nullptr) << "the text file's line";
    EXPECT_NE(shows("\u22120"), nullptr);
    EXPECT_NE(shows("\u00B7 1 binary"), nullptr) << "and beside it the picture";
}

// The tree takes the untracked files of the folders git status covered from
// that status: the top level and a tracked folder list them without a second
// walk of the working tree; only a folder that status showed as one untracked
// entry is walked, when it is opened.
TEST_F(ChangesPageTest, TheTreeTakesUntrackedFilesFromTheStatusInsteadOfWalkingAgain)
{
    const fs::path repo = makeProject();
    sandbox.commitFile(repo, ".gitignore", "build/\n", "ignore the build");
    for (const char* file : {"notes.txt", "src/new.cpp", "scratch/a.txt", "scratch/deep/b.txt", "build/out.o"})
        sandbox.writeFile(repo, file, "untracked\n");
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string());
    auto untrackedWalks = [&] { return vantor::testing::gitRunsInTrace(trace, "ls-files --others --exclude-standard"); };

    openOnChanges(repo);
    for (const char* top : {"src/", "scratch/", "build/", "notes.txt", "README.md"})
        EXPECT_NE(page().treeItemOf(top), nullptr) << top;
    EXPECT_EQ(untrackedWalks(), 0u);

    Item* added = treeItem("src/new.cpp");
    ASSERT_NE(added, nullptr);
    EXPECT_NE(page().treeItemOf("src/app.cpp"), nullptr);
    EXPECT_EQ(untrackedWalks(), 0u);

    ASSERT_NE(treeItem("scratch/deep/b.txt"), nullptr); // scratch/, then scratch/deep/
    EXPECT_NE(page().treeItemOf("scratch/a.txt"), nullptr);
    EXPECT_EQ(untrackedWalks(), 2u);

    // Ticking the untracked file stages it, as ever.
    clickCheckBox(added);
    waitForOperation();
    EXPECT_EQ(gitLines(repo, {"diff", "--cached", "--name-only"}), "src/new.cpp\n");
}

// The branch comes with the history, which may land after the page has
// loaded, or change with a checkout elsewhere: the commit button names it, and
// the user goes on typing the message in the folders they opened.
TEST_F(ChangesPageTest, ABranchNamedAfterThePageLoadedRelabelsTheCommitButtonAndKeepsThePageAsTheUserHasIt)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    sandbox.git(repo, { "add", "README.md" });
    sandbox.writeFile(repo, "scratch/a.txt", "untracked\n");
    openOnChanges(repo);
    ASSERT_TRUE(runUntil([this] { return page().branchName() == "main"; }));
    waitForPage();
    Item* untracked = treeItem("scratch/a.txt");
    ASSERT_NE(untracked, nullptr);
    glimra::ui::TextField* message = page().commitMessageField();
    ASSERT_NE(message, nullptr);
    click(centreOf(*message));
    type("half");

    sandbox.git(repo, { "switch", "-q", "-c", "topic" });
    window->pages().historyPage->refreshEssentials();
    ASSERT_TRUE(runUntil([this] { return page().branchName() == "topic"; }));
    app.offscreen().processPending();

    auto* commit = dynamic_cast<glimra::ui::Button*>(page().commitButton());
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->text(), "Commit to topic");
    EXPECT_GE(commit->width(), commit->preferredSize().width) << "the button grew to its new label";
    EXPECT_FALSE(page().isLoading()) << "naming the branch loads nothing again";
    EXPECT_EQ(page().treeItemOf("scratch/a.txt"), untracked) << "the opened folder is kept as it was";
    ASSERT_EQ(page().commitMessageField(), message);
    type(" typed");
    EXPECT_EQ(message->text(), "half typed");

    click(centreOf(*commit));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s", "topic" }), "half typed\n");
}

TEST_F(ChangesPageTest, TheSidePanelFoldsToAStripAndComesBackAsItWas)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "src/app.cpp", "changed\n");
    openOnChanges(repo);
    ASSERT_NE(treeItem("src/util/text.cpp"), nullptr);
    EXPECT_EQ(page().sidePanel()->width(), 320) << "a new page starts at 320";
    page().sidePanel()->resizeTo(500, page().sidePanel()->height());
    app.offscreen().processPending();

    auto sidebarButton = [this] {
        vantor::desktop::ToolbarIconButton* last = nullptr;
        std::function<void(glimra::ui::Widget*)> walk = [&](glimra::ui::Widget* widget) {
            if (auto* b = dynamic_cast<vantor::desktop::ToolbarIconButton*>(widget))
                last = b;
            for (const auto& child : widget->children())
                walk(child.get());
        };
        walk(page().sidePanel());
        return last;
    };
    click(centreOf(*sidebarButton()));
    ASSERT_TRUE(runUntil([this] { return page().isSidebarCollapsed(); })) << "the rebuild runs after the click returned";
    EXPECT_EQ(page().tree(), nullptr);
    EXPECT_EQ(page().sidePanel()->width(), 44);

    click(centreOf(*sidebarButton()));
    ASSERT_TRUE(runUntil([this] { return !page().isSidebarCollapsed() && page().treeItemOf("src/util/text.cpp"); }))
        << "the expanded folders open again one level after another";
    EXPECT_EQ(page().sidePanel()->width(), 500);
}

TEST_F(ChangesPageTest, AConflictedFileShowsOnceInTheTreeAndOffersNoRevert)
{
    const fs::path repo = makeProject();
    sandbox.branch(repo, "other");
    sandbox.commitFile(repo, "README.md", "# ours\n", "ours");
    sandbox.checkout(repo, "other");
    sandbox.commitFile(repo, "README.md", "# theirs\n", "theirs");
    sandbox.checkout(repo, "main");
    ASSERT_NE(sandbox.tryGit(repo, { "merge", "other" }).exitCode, 0);
    openOnChanges(repo);

    int listed = 0;
    Item* conflicted = nullptr;
    for (const auto& root : page().tree()->roots()) {
        if (root->text.find("README.md") != std::string::npos) {
            ++listed;
            conflicted = root.get();
        }
    }
    EXPECT_EQ(listed, 1) << "git ls-files prints an unmerged path once per stage";
    ASSERT_NE(conflicted, nullptr);
    EXPECT_TRUE(conflicted->text.ends_with("  (conflict)")) << conflicted->text;
    ASSERT_NE(listRow(page().unstagedList(), "README.md"), nullptr);
    EXPECT_TRUE(listRow(page().unstagedList(), "README.md")->text.starts_with("!  README.md"));

    const auto rect = page().tree()->itemRect(conflicted);
    ASSERT_TRUE(rect.has_value());
    page().onTreeContextMenu({ rect->left + 80, (rect->top + rect->bottom) / 2 });
    EXPECT_EQ(menuTexts(), std::vector<std::string> { "Stage" });
}

TEST_F(ChangesPageTest, WritesLightAndDarkPicturesOfThePage)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        settings->setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
        vantor::desktop::loadAppearanceSettings(*settings);
        makeWindow();
        const fs::path repo = sandbox.makeRepo(dark ? "dark-project" : "light-project");
        sandbox.commitFile(repo, "README.md", "# project\n\nA small tool.\n", "first");
        sandbox.commitFile(repo, "src/app.cpp", "#include <cstdio>\n\nint main()\n{\n    std::puts(\"hi\");\n    return 0;\n}\n", "app");
        sandbox.commitFile(repo, "src/util/text.cpp", "// text helpers\n", "util");
        sandbox.commitFile(repo, "docs/guide.md", "# Guide\n", "docs");
        sandbox.writeFile(repo, ".gitignore", "build/\n");
        sandbox.writeFile(repo, "build/out.o", "x");
        sandbox.writeFile(repo, "src/app.cpp", "#include <cstdio>\n\nint main()\n{\n    std::puts(\"hello, world\");\n    return 0;\n}\n");
        sandbox.git(repo, { "add", "src/app.cpp" });
        sandbox.writeFile(repo, "README.md", "# project\n\nA small tool that greets.\n\nUsage: run it.\n");
        sandbox.writeFile(repo, "src/new.cpp", "// new\n");
        sandbox.git(repo, { "mv", "docs/guide.md", "docs/manual.md" });
        openOnChanges(repo);
        treeItem("src/app.cpp");
        clickRow(*page().stagedList(), listRow(page().stagedList(), "src/app.cpp"));
        ASSERT_NE(shownDiff(), nullptr);
        click(centreOf(*page().commitMessageField()));
        type("Greet the whole world");
        app.offscreen().processPending();
        const auto written = app.offscreen().writePictures(directory, std::string("changesPage-") + (dark ? "dark" : "light"));
        EXPECT_FALSE(written.empty());
    }
}

// A repository commented in Chinese, read with the CJK fonts the client installs.
class ChineseChangesPageTest : private SystemCjkFonts, public ChangesPageTest {
protected:
    /** comment.c and its twin of characters no font has, twin.c, both committed and both changed alike. */
    fs::path makeChineseChanges(const std::string& name)
    {
        const fs::path repo = sandbox.makeRepo(name);
        sandbox.writeFile(repo, "comment.c", chineseSource.before);
        sandbox.writeFile(repo, "twin.c", boxTwin(chineseSource.before));
        sandbox.commitAll(repo, std::string(chineseSubject));
        sandbox.writeFile(repo, "comment.c", chineseSource.after);
        sandbox.writeFile(repo, "twin.c", boxTwin(chineseSource.after));
        return repo;
    }
};

// The diff of a file commented in Chinese draws every character through the
// window's fallback, in either view mode: it paints unlike the diff of its
// twin of characters that no font has.
TEST_F(ChineseChangesPageTest, ADiffOfChineseTextDrawsItsCharactersNotBoxes)
{
    using vantor::diff::DiffViewerWidget;
    openOnChanges(makeChineseChanges("chinese"));
    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        const AreaPixels chinese = paintedDiff("comment.c", mode);
        const AreaPixels boxes = paintedDiff("twin.c", mode);
        EXPECT_NE(firstDifferentLine(chinese, boxes), -1) << "the diff paints as boxes";
    }
}

TEST_F(ChineseChangesPageTest, WritesLightAndDarkPicturesOfADiffOfChineseText)
{
    writeDiffPicturesInEachTheme("changesPage-chinese",
        [this](const std::string& theme) { return makeChineseChanges(theme + "-chinese"); }, "comment.c",
        vantor::diff::DiffViewerWidget::Bands);
}

// A repository written in Hebrew, Arabic and Devanagari, read with the fonts
// the client installs for them.
class ScriptsChangesPageTest : private SystemScriptFonts, public ChangesPageTest {
protected:
    /**
     * A Hebrew file and its visual twin and an Arabic file and its unjoined
     * twin (see scriptText.h), or `allScripts`, all-scripts.txt with a line in
     * each of Hebrew, Arabic and Devanagari, committed, then a word of each
     * line changed. Either fits the list of unstaged files without scrolling.
     */
    fs::path makeScriptChanges(const std::string& name, bool allScripts = false)
    {
        const fs::path repo = sandbox.makeRepo(name);
        const auto files = [&](const std::string& hebrew, const std::string& arabic) {
            sandbox.writeFile(repo, "hebrew.txt", hebrew + "\n");
            sandbox.writeFile(repo, "hebrewTwin.txt", visualTwin(hebrew) + "\n");
            sandbox.writeFile(repo, "arabic.txt", arabic + "\n");
            sandbox.writeFile(repo, "arabicTwin.txt", unjoinedTwin(arabic) + "\n");
        };
        if (allScripts)
            sandbox.writeFile(repo, "all-scripts.txt", scriptsSource.before);
        else
            files("שלום עולם יפה", "مرحبا بالعالم الجميل");
        sandbox.commitAll(repo, std::string(hebrewSubject));
        if (allScripts)
            sandbox.writeFile(repo, "all-scripts.txt", scriptsSource.after);
        else
            files("שלום עולם חדש", "مرحبا بالعالم الجديد");
        return repo;
    }
};

// A diff of Hebrew text reads right to left, its changed word highlighted
// where it is drawn: in either view mode it paints exactly as the diff of its
// visual twin. A diff of Arabic text joins its letters: it paints unlike the
// diff of its unjoined twin.
TEST_F(ScriptsChangesPageTest, ADiffOfHebrewReadsRightToLeftAndOneOfArabicJoinsItsLetters)
{
    using vantor::diff::DiffViewerWidget;
    openOnChanges(makeScriptChanges("scripts"));
    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        EXPECT_EQ(firstDifferentLine(paintedDiff("hebrew.txt", mode), paintedDiff("hebrewTwin.txt", mode)), -1)
            << "the Hebrew diff paints unlike its visual twin: not right to left";
        EXPECT_NE(firstDifferentLine(paintedDiff("arabic.txt", mode), paintedDiff("arabicTwin.txt", mode)), -1)
            << "the Arabic diff paints as its unjoined twin: not shaped";
    }
}

// The commit message is edited where it is drawn: in Hebrew, Left from the
// start of the text (its right end) moves on through the text, and Backspace
// takes an emoji family whole, not a member of it at a time.
TEST_F(ScriptsChangesPageTest, ARightToLeftMessageIsEditedWhereItIsDrawnAndCommits)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    sandbox.git(repo, { "add", "README.md" });
    openOnChanges(repo);
    ASSERT_NE(page().commitMessageField(), nullptr);
    click(centreOf(*page().commitMessageField()));
    type("שלם");
    key(Key::Home);
    key(Key::Left);
    key(Key::Left);
    type("ו");
    EXPECT_EQ(page().commitMessageField()->text(), "שלום");
    key(Key::End);
    type(" \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    key(Key::Backspace);
    type("!");
    EXPECT_EQ(page().commitMessageField()->text(), "שלום !");
    click(centreOf(*page().commitButton()));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%B" }), "שלום !\n\n");
}

// "नमसते" typed with its virama missing, then the virama typed in: it joins
// "स्ते" into one conjunct, and the caret stands after it. Selected, typed
// over, cut, undone and redone (Control+Shift+Z redoing, as the Edit menu
// says), the conjunct goes and comes back whole: the clipboard holds exactly
// what was cut, and the commit exactly what the field shows.
TEST_F(ScriptsChangesPageTest, AConjunctTypedIntoTheMessageGoesAndComesBackWholeAndTheCommitHoldsWhatTheFieldShows)
{
    const fs::path repo = makeProject();
    sandbox.writeFile(repo, "README.md", "# changed\n");
    sandbox.git(repo, { "add", "README.md" });
    openOnChanges(repo);
    ASSERT_NE(page().commitMessageField(), nullptr);
    glimra::ui::TextField& field = *page().commitMessageField();
    const auto undo = [this] { key(Key::Character, KeyModifier::Control, "z"); };
    const auto redo = [this] { key(Key::Character, KeyModifier::Control | KeyModifier::Shift, "Z"); };

    click(centreOf(field));
    type("Say नमसते");
    key(Key::End);
    key(Key::Left);
    type("्");
    ASSERT_EQ(field.text(), "Say नमस्ते");
    EXPECT_EQ(field.cursorPosition(), field.text().size()) << "after the conjunct, not inside it";
    key(Key::Left, KeyModifier::Shift);
    EXPECT_EQ(field.selectedText(), "स्ते");
    type("x");
    EXPECT_EQ(field.text(), "Say नमx");
    undo();
    EXPECT_EQ(field.text(), "Say नमस्ते") << "undo gives back the conjunct the x replaced";

    key(Key::End);
    key(Key::Left, KeyModifier::Shift);
    key(Key::Character, KeyModifier::Control, "x");
    EXPECT_EQ(field.text(), "Say नम");
    EXPECT_EQ(app.clipboard()->text(), "स्ते") << "the clipboard holds what the cut removed";
    undo();
    EXPECT_EQ(field.text(), "Say नमस्ते");
    redo();
    EXPECT_EQ(field.text(), "Say नम") << "Control+Shift+Z redoes the cut";
    undo();
    EXPECT_EQ(field.text(), "Say नमस्ते");

    key(Key::End);
    type(" to שלום");
    const std::string shown = field.text();
    EXPECT_EQ(shown, "Say नमस्ते to שלום");
    click(centreOf(*page().commitButton()));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%B" }), shown + "\n\n");
}

// A file named in Hebrew or in Persian keeps its line counts after it, where
// they stand after any other name: its row, in the Unstaged list and in the
// tree, paints exactly as the row of its twin, whose name is written in the
// order the name is drawn ("txt.שלום" for "שלום.txt", read right to left).
// Laid out with the name, the counts went to its left: "txt +1 −0.שלום".
TEST_F(ScriptsChangesPageTest, AFileNamedRightToLeftKeepsItsLineCountsAfterIt)
{
    const fs::path repo = sandbox.makeRepo("names");
    const std::pair<std::string, std::string> twins[] = {
        { "שלום.txt", "txt.שלום" },       // "hello"
        { "یادداشت.txt", "txt.یادداشت" }, // "note", in Persian
    };
    sandbox.writeFile(repo, "README.md", "# names\n");
    for (const auto& [name, twin] : twins) {
        sandbox.writeFile(repo, name, "one\n");
        sandbox.writeFile(repo, twin, "one\n");
    }
    sandbox.commitAll(repo, "notes");
    sandbox.writeFile(repo, "README.md", "# names\n\nchanged\n");
    for (const auto& [name, twin] : twins) {
        sandbox.writeFile(repo, name, "one\ntwo\n");
        sandbox.writeFile(repo, twin, "one\ntwo\n");
    }
    openOnChanges(repo);
    // Neither of a pair is the picked row.
    clickRow(*page().unstagedList(), listRow(page().unstagedList(), "README.md"));
    ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "README.md"; }));
    native().moveMouse({ 1, 1 }); // and none is under the pointer
    // A row scrolled into view, without the scroll bar beside it.
    const auto painted = [&](glimra::ui::TreeView& view, Item* row) {
        const auto index = row ? view.rowOf(row) : std::nullopt;
        if (!index)
            return AreaPixels {};
        view.scrollToRow(*index);
        app.offscreen().processPending();
        glimra::ui::Rect area = view.itemRect(row)->intersected(shownArea(view));
        area.right -= 16;
        return copyArea(native().picture(), area);
    };
    for (const auto& [name, twin] : twins) {
        SCOPED_TRACE(name);
        Item* listed = listRow(page().unstagedList(), name);
        ASSERT_NE(listed, nullptr);
        EXPECT_TRUE(listed->text.ends_with("   +1 \u22120")) << listed->text;
        EXPECT_EQ(firstDifferentLine(painted(*page().unstagedList(), listed),
                      painted(*page().unstagedList(), listRow(page().unstagedList(), twin))),
            -1) << "the Unstaged list's row paints unlike its twin's";
        ASSERT_NE(treeItem(name), nullptr);
        EXPECT_EQ(firstDifferentLine(painted(*page().tree(), treeItem(name)), painted(*page().tree(), treeItem(twin))), -1)
            << "the tree's row paints unlike its twin's";
    }
}

// A Persian file name wider than the tree shows its beginning, from the right
// where it starts, its logical end elided at the left, and its line counts
// keep their place after it: the row paints exactly as the row of the file
// named as the row shows it ("…" after the beginning that fits), changed
// alike. Two names that begin alike paint alike, one that begins otherwise
// paints otherwise: the row showed the name's end, and "+1 −0" was cut off.
TEST_F(ScriptsChangesPageTest, ALongPersianFileNameShowsItsBeginningAndKeepsItsCountsInTheTree)
{
    const std::string alike = repeatedPersianName(3), other = repeatedPersianName(3, true); // wider than the tree
    const std::string names[] = { alike + "_15.txt", alike + "_16.txt", other + "_15.txt" };
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-long-names" : "light-long-names");
        /** Committed, then changed: their rows say "+1 −0" after their names. */
        const auto changedFiles = [&](const std::vector<std::string>& files) {
            for (const std::string& name : files)
                sandbox.writeFile(repo, name, "one\n");
            for (const std::string& name : files)
                sandbox.git(repo, { "add", "--", name });
            sandbox.git(repo, { "commit", "-q", "-m", "names" });
            for (const std::string& name : files)
                sandbox.writeFile(repo, name, "one\ntwo\n");
        };
        changedFiles({ names[0], names[1], names[2], "a.txt" });
        openOnChanges(repo);

        glimra::ui::TreeView& tree = *page().tree();
        Item* row = treeItem(names[0]);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->text, "M  " + vantor::isolatedName(names[0]) + "   +1 \u22120");
        // What the row shows: the beginning that fits between the path's start and the row's right padding.
        const auto& style = static_cast<const vantor::desktop::StagingTreeStyle&>(*tree.style());
        const float textX = style.paddingLeft + style.disclosureSize + style.spacing + style.checkBoxSize
            + style.checkBoxGap + style.badgeSize + style.badgeTextGap;
        const std::string path = row->text.substr(3);
        const float right = float(tree.width()) - style.paddingLeft;
        ASSERT_GT(glimra::ui::textAdvance(path, style.font), right - textX) << "the name is wider than the tree";
        const std::string shown = glimra::ui::fitLine(path, style.font, textX, right, row->keptTail).text;
        const std::string isolate = "\u2068", ellipsis = "\u2026";
        ASSERT_TRUE(shown.starts_with(isolate) && shown.find(ellipsis) != std::string::npos) << shown;
        const std::string kept = shown.substr(isolate.size(), shown.find(ellipsis) - isolate.size());
        ASSERT_TRUE(names[0].starts_with(kept) && kept.size() > 20) << kept;
        changedFiles({ kept + ellipsis });
        native().gainFocus(); // back from the editor: the page reads the repository again
        ASSERT_TRUE(runUntil([&] { return treeItem(kept + ellipsis) != nullptr; }));
        waitForPage();
        clickRow(*page().unstagedList(), listRow(page().unstagedList(), "a.txt")); // none of those compared picked
        native().moveMouse({ 1, 1 }); // nor under the pointer

        const auto painted = [&](const std::string& name) {
            Item* shownRow = treeItem(name);
            const auto index = shownRow ? tree.rowOf(shownRow) : std::nullopt;
            EXPECT_TRUE(index) << name;
            if (!index)
                return AreaPixels {};
            tree.scrollToRow(*index);
            app.offscreen().processPending();
            glimra::ui::Rect area = tree.itemRect(shownRow)->intersected(shownArea(tree));
            area.right -= 16; // not the scroll bar beside it
            return copyArea(native().picture(), area);
        };
        EXPECT_EQ(firstDifferentLine(painted(names[0]), painted(kept + ellipsis)), -1)
            << "the row paints unlike \"" << kept << ellipsis << "   +1 −0\"";
        EXPECT_EQ(firstDifferentLine(painted(names[0]), painted(names[1])), -1)
            << "two names that begin alike paint otherwise: the row shows the name's end";
        EXPECT_NE(firstDifferentLine(painted(names[0]), painted(names[2])), -1)
            << "two names that begin otherwise paint alike: the row shows nothing of the name's beginning";

        tree.scrollToRow(0);
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen()
                .writePictures(fs::current_path() / "pictures", std::string("changesPage-long-persian-") + (dark ? "dark" : "light"))
                .empty());
    }
}

// A diff of a Persian line holding a long link shows the line's beginning,
// the link's beginning with it, in either view: files whose links begin
// alike paint alike however they end, and one whose link begins otherwise
// paints otherwise. The diff showed a piece from the middle of the link, its
// beginning cut off at the column's left edge. Pictures of it are written.
TEST_F(ScriptsChangesPageTest, ADiffLineMixingPersianAndALongLinkShowsItsBeginning)
{
    const std::string path = "/~saiedian/teaching/courses/810/slides/chapter-one/introduction.html";
    const auto line = [&](const std::string& word, const std::string& link) {
        return "اسلاید های " + word + " مهندسی - " + link + "\n"; // "slides of the engineering <word>"
    };
    // Links that begin alike and end otherwise, and one that begins otherwise.
    const std::pair<std::string, std::string> files[] = { { "a.md", "http://people.eecs.ku.edu" + path },
        { "b.md", "http://people.eecs.ku.edu" + path + "?page=2" }, { "c.md", "hxxp://people.eecs.ku.edu" + path } };
    const auto make = [&](const std::string& name) {
        const fs::path repo = sandbox.makeRepo(name);
        for (const auto& [file, link] : files)
            sandbox.writeFile(repo, file, line("درس", link)); // "course"
        sandbox.commitAll(repo, "slides");
        for (const auto& [file, link] : files)
            sandbox.writeFile(repo, file, line("کلاس", link)); // "class"
        return repo;
    };
    openOnChanges(make("persian-links"));
    for (const std::int32_t mode : { vantor::diff::DiffViewerWidget::Bands, vantor::diff::DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode);
        const AreaPixels a = paintedDiff("a.md", mode);
        EXPECT_EQ(firstDifferentLine(a, paintedDiff("b.md", mode)), -1) << "the diff shows the link's end, not its beginning";
        EXPECT_NE(firstDifferentLine(a, paintedDiff("c.md", mode)), -1) << "the diff shows nothing of the link's beginning";
    }
    writeDiffPicturesInEachTheme("changesPage-persian-link", make, "a.md", vantor::diff::DiffViewerWidget::WordHighlights);
}

TEST_F(ScriptsChangesPageTest, WritesLightAndDarkPicturesOfADiffInHebrewArabicAndDevanagari)
{
    writeDiffPicturesInEachTheme("changesPage-hebrew-arabic-devanagari",
        [this](const std::string& theme) { return makeScriptChanges(theme + "-scripts", true); },
        "all-scripts.txt", vantor::diff::DiffViewerWidget::WordHighlights);
}

} // namespace
} // namespace vantor::test
