// The toast a commit ends with, over the changes page in the real main window:
// it leaves the commit card's controls free to use for the next commit.

#include "tests/desktop/changes/changesFixture.h"

#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/toolbarIconButton.h"
#include "desktop/mainWindow/tasksDropdownPopup.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"
#include "tests/support/dialogKeys.h"
#include "tests/support/gitTestHelpers.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

class ChangesPageToastTest : public ChangesFixture {
protected:
    /** A project with README.md staged and notes.txt not yet. */
    fs::path makeProject(const std::string& name)
    {
        const fs::path repo = sandbox.makeRepo(name);
        sandbox.commitFile(repo, "README.md", "# project\n", "first");
        sandbox.commitFile(repo, "notes.txt", "notes\n", "notes");
        sandbox.writeFile(repo, "README.md", "# changed\n");
        sandbox.git(repo, { "add", "README.md" });
        sandbox.writeFile(repo, "notes.txt", "more notes\n");
        return repo;
    }

    /** Commits what is staged through the commit card, as a user does, and waits for the reload. */
    void commitThroughTheCard(const std::string& message)
    {
        click(centreOf(*page().commitMessageField()));
        type(message);
        click(centreOf(*page().commitButton()));
        waitForOperation();
    }

    /** The commit card's controls that show. */
    std::vector<glimra::ui::Widget*> cardControls()
    {
        std::vector<glimra::ui::Widget*> controls;
        for (glimra::ui::Widget* w : { static_cast<glimra::ui::Widget*>(page().commitMessageField()),
                                       static_cast<glimra::ui::Widget*>(page().amendToggle()), page().commitButton() }) {
            if (w)
                controls.push_back(w);
        }
        return controls;
    }

    static glimra::ui::Rect windowRect(const glimra::ui::Widget& w)
    {
        return glimra::ui::Rect::fromPointSize(w.windowPosition(), w.size());
    }

    /** The rows of a toast from `first` on, joined by spaces as they were wrapped, to read as the words they show. */
    static std::string joinedRows(const std::vector<std::string>& rows, std::size_t first)
    {
        std::string words;
        for (std::size_t i = first; i < rows.size(); ++i)
            words += (i == first ? "" : " ") + rows[i];
        return words;
    }

    /** The newest toast, once the last task has finished and its toast shows. */
    const glimra::ui::Toast* finishedToast()
    {
        const auto& tasks = window->taskRegistry().tasks();
        const bool shown = runUntil([&] {
            return !tasks.empty() && tasks.back().status != vantor::desktop::TaskStatus::running
                   && !window->toaster().toasts().empty();
        });
        return shown ? window->toaster().toasts().back().get() : nullptr;
    }

    /** The last task's words of its failure. */
    std::string lastTaskWords()
    {
        const auto& tasks = window->taskRegistry().tasks();
        return tasks.empty() || tasks.back().messages.empty() ? std::string() : tasks.back().messages.back().text;
    }

    /** Clicks the toast's "More" as a user does, and gives "title: text" of the box it opens. */
    std::string readMore(const glimra::ui::Toast& toast)
    {
        std::string asked;
        answerNextMessageBox(1, asked);
        for (int y = 0; y < toast.height(); ++y) {
            for (int x = 0; x < toast.width(); ++x) {
                if (toast.actionAt({ x, y }) == toast.moreButtonIndex()) {
                    click(toast.geometry().topLeft() + glimra::ui::Point { x, y });
                    return asked;
                }
            }
        }
        ADD_FAILURE() << "the toast has no More";
        return asked;
    }
};

TEST_F(ChangesPageToastTest, TheCommitToastLeavesTheCommitCardFreeForTheNextCommit)
{
    const fs::path repo = makeProject("project");
    openOnChanges(repo);
    commitThroughTheCard("Change the title");
    ASSERT_EQ(toastLines().size(), 1u);
    EXPECT_TRUE(toastLines()[0].ends_with(": Completed successfully")) << toastLines()[0];

    // The next file is ticked while the toast still shows (staging adds a toast of its own);
    // the card comes back and the toasts move off it.
    clickCheckBox(treeItem("notes.txt"));
    waitForPage();
    ASSERT_NE(page().commitMessageField(), nullptr);
    advance(40); // a tick of the toaster
    ASSERT_EQ(toastLines().size(), 2u) << "the commit's toast is still up";
    ASSERT_EQ(cardControls().size(), 3u);
    for (glimra::ui::Widget* control : cardControls()) {
        for (const auto& toast : window->toaster().toasts())
            EXPECT_FALSE(toast->geometry().intersects(windowRect(*control)));
        EXPECT_FALSE(window->toaster().contains(centreOf(*control)));
    }

    commitThroughTheCard("Add more notes");
    EXPECT_EQ(sandbox.git(repo, { "log", "--format=%s" }), "Add more notes\nChange the title\nnotes\nfirst\n");
}

TEST_F(ChangesPageToastTest, LongFailuresLeaveTheCommitCardUncovered)
{
    // The default window of a 1440 x 900 screen, and a remote at a long path that is not there.
    window->setGeometry({ 180, 112, 1260, 787 });
    const fs::path repo = makeProject("project");
    fs::path remote = sandbox.path("remotes");
    for (int i = 0; i < 6; ++i)
        remote /= "a-rather-long-folder-name-" + std::to_string(i);
    sandbox.git(repo, { "remote", "add", "origin", (remote / "origin.git").string() });
    openOnChanges(repo);
    ASSERT_EQ(cardControls().size(), 3u);

    const auto failuresShown = [&](std::size_t count) {
        return runUntil([&] {
            const auto& tasks = window->taskRegistry().tasks();
            return window->toaster().toasts().size() == count
                   && std::ranges::none_of(tasks, [](const auto& t) { return t.status == vantor::desktop::TaskStatus::running; });
        });
    };
    menuItem("Repository", "Fetch")->trigger();
    ASSERT_TRUE(failuresShown(1));
    menuItem("Repository", "Push")->trigger();
    ASSERT_TRUE(failuresShown(2));
    advance(40); // a tick of the toaster

    std::size_t shown = 0;
    for (const auto& toast : window->toaster().toasts()) {
        EXPECT_TRUE(toast->isTruncated() || toast->lines().size() <= 4u) << toast->message();
        if (!toast->isVisible())
            continue;
        ++shown;
        for (glimra::ui::Widget* control : cardControls())
            EXPECT_FALSE(toast->geometry().intersects(windowRect(*control))) << toast->title();
    }
    EXPECT_GE(shown, 1u);
    for (glimra::ui::Widget* control : cardControls())
        EXPECT_FALSE(window->toaster().contains(centreOf(*control)));

    // The card still works under the failures.
    commitThroughTheCard("Change the title");
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "Change the title\n");
}

// A commit whose pre-commit hook writes megabytes of warnings ends as it
// does in a terminal: made when the hook passes, refused in the words the
// hook wrote last when it fails, the message typed kept for the next try.
// Past 4 MiB such a commit was stopped and refused, quoting a line from the
// middle of what the hook wrote.
TEST_F(ChangesPageToastTest, ACommitWhoseHookWritesMegabytesOfWarningsEndsAsGitEnds)
{
    const fs::path repo = makeProject("project");
    const fs::path hooks = repo / ".git" / "hooks";
    openOnChanges(repo);

    const std::string reason = "lint: README.md:1: trailing whitespace; commit refused";
    vantor::testing::writeWarningPreCommitHook(hooks, "lint: checking 1 file", 10'000'000, reason, 1);
    click(centreOf(*page().commitMessageField()));
    type("Change the title");
    click(centreOf(*page().commitButton()));
    ASSERT_TRUE(runUntil([&] { return toastLines().size() == 1u; }, std::chrono::minutes(4)));
    EXPECT_TRUE(toastLines()[0].starts_with("Commit: lint: checking 1 file\n")) << toastLines()[0];
    EXPECT_TRUE(toastLines()[0].ends_with(std::string(vantor::testing::lintWarning) + "\n" + reason)) << toastLines()[0];
    // The toast cuts: the first line and the reason, no warning between shown twice.
    const std::vector<std::string>& rows = window->toaster().toasts()[0]->lines();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.front(), "lint: checking 1 file\u2026");
    EXPECT_TRUE(joinedRows(rows, 1).ends_with(reason)) << ::testing::PrintToString(rows);
    EXPECT_LE(std::ranges::count_if(rows, [](const std::string& row) { return row.starts_with("src/parser/lexing.c"); }), 1);
    waitForOperation();
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_EQ(page().commitMessageField()->text(), "Change the title");
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "notes\n");

    vantor::testing::writeWarningPreCommitHook(hooks, "lint: checking 1 file", 6 * vantor::testing::mebibyte,
                                               "lint: 3 warnings, no errors", 0);
    click(centreOf(*page().commitButton()));
    const auto& tasks = window->taskRegistry().tasks();
    ASSERT_TRUE(runUntil([&] { return tasks.size() == 2u && tasks[1].status != vantor::desktop::TaskStatus::running; },
                         std::chrono::minutes(4)));
    EXPECT_EQ(tasks[1].status, vantor::desktop::TaskStatus::succeeded);
    const std::vector<std::string> toasts = toastLines();
    EXPECT_NE(std::ranges::find(toasts, "Commit: Completed successfully"), toasts.end())
        << ::testing::PrintToString(toasts);
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "Change the title\n");
    EXPECT_FALSE(fs::exists(repo / ".git" / "index.lock"));
}

// A commit whose pre-commit hook writes warnings without end runs as long as
// the hook does, as in a terminal: the window shows that it runs (the tasks
// button flashes, its list turns a spinner for the commit), and the list's
// "×" stops it as any run: git and the hook end, git removes its index.lock,
// nothing is committed and the message typed stays for the next try.
TEST_F(ChangesPageToastTest, ACommitWhoseHookWritesWithoutEndRunsUntilStopped)
{
    const fs::path repo = makeProject("project");
    const fs::path pidFile = sandbox.path("hook.pid");
    const fs::path passed = sandbox.path("passed");
    vantor::testing::writeEndlessPreCommitHook(repo / ".git" / "hooks", 6 * vantor::testing::mebibyte, pidFile, passed);
    openOnChanges(repo);
    click(centreOf(*page().commitMessageField()));
    type("Change the title");
    click(centreOf(*page().commitButton()));

    // 6 MiB written and read, past the 4 MiB at which such a commit was stopped: it still runs.
    ASSERT_TRUE(runUntil([&] { return fs::exists(passed) || !page().isBusy(); }, std::chrono::minutes(4)));
    ASSERT_TRUE(page().isBusy()) << "the commit ended while its hook still wrote";
    const auto& tasks = window->taskRegistry().tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].title, "Commit");
    EXPECT_EQ(tasks[0].status, vantor::desktop::TaskStatus::running);
    EXPECT_TRUE(window->tasksButton()->isFlashing()) << "nothing shows that the commit runs";
    EXPECT_TRUE(toastLines().empty());

    click(centreOf(*window->tasksButton()));
    ASSERT_NE(window->tasksPopup(), nullptr);
    EXPECT_TRUE(window->tasksPopup()->isAnimating()) << "its spinner turns while the commit runs";
    // The "×" of the commit's row: 20 pixels square, 12 from the row's top (rows start 8 into the content).
    click(window->tasksPopup()->windowPosition() + glimra::ui::Point { 298, 8 + 22 });
    ASSERT_TRUE(runUntil([&] { return !page().isBusy(); }));
    EXPECT_EQ(tasks[0].status, vantor::desktop::TaskStatus::failed);
    ASSERT_FALSE(tasks[0].messages.empty());
    EXPECT_EQ(tasks[0].messages.back().text, "Stopped") << "stopped, not failed to commit";
    EXPECT_EQ(toastLines(), std::vector<std::string> { "Commit: Stopped" });
    EXPECT_TRUE(vantor::testing::processEnds(std::stoi(sandbox.readFile(sandbox.root(), "hook.pid"))))
        << "the hook still runs";
    EXPECT_FALSE(fs::exists(repo / ".git" / "index.lock"));
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "notes\n");
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_EQ(page().commitMessageField()->text(), "Change the title");
}

// A commit its pre-commit hook refuses failed as "Failed to commit", since git
// writes no error line of its own then: the toast and the task say what the
// hook wrote, and the message typed stays for the next try.
TEST_F(ChangesPageToastTest, ACommitARefusingHookStopsSaysWhatTheHookWrote)
{
    const fs::path repo = makeProject("project");
    vantor::testing::writeScript(repo / ".git" / "hooks", "pre-commit",
                                 "echo 'lint: trailing whitespace in README.md'\necho 'line 1: \"# changed \"' >&2\nexit 1\n");
    openOnChanges(repo);
    commitThroughTheCard("Change the title");
    const std::string words = "lint: trailing whitespace in README.md\nline 1: \"# changed \"";
    ASSERT_EQ(toastLines().size(), 1u);
    EXPECT_EQ(toastLines()[0], "Commit: " + words);
    ASSERT_FALSE(window->taskRegistry().tasks().empty());
    EXPECT_EQ(window->taskRegistry().tasks().back().status, vantor::desktop::TaskStatus::failed);
    const auto& messages = window->taskRegistry().tasks().back().messages;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, words);
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_EQ(page().commitMessageField()->text(), "Change the title");
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "notes\n");
}

// A refusing hook's words keep its first lines and its last, as a terminal
// shows them; the toast keeps the first line and the reason at the end, and
// its "More" shows all the words kept. The verdict a hook writes first was
// lost, and the reason it writes last showed only behind "More".
TEST_F(ChangesPageToastTest, ARefusingHookIsToldByItsVerdictAndItsReason)
{
    const fs::path repo = makeProject("project");
    const fs::path hooks = repo / ".git" / "hooks";
    openOnChanges(repo);
    click(centreOf(*page().commitMessageField()));
    type("Change the title");

    struct Case {
        const char* name;
        std::string script; // of the hook, after "#!/bin/sh"
        std::string words;
        std::string firstRow;  // of the toast; empty: the toast shows the words whole
        std::string endsWith;  // what the toast's other rows end with
    };
    const fs::path junk = vantor::testing::writeJunk(sandbox.path("junk.bin"), 2'000'000);
    const std::string names = "i=1; while [ $i -le 30 ]; do echo \"src/file$i.c\" >&2; i=$((i+1)); done\n";
    const std::string checks = "i=1; while [ $i -le 199 ]; do echo \"checked file $i\" >&2; i=$((i+1)); done\n";
    const Case cases[] = {
        { "a verdict written first",
          "echo 'lint: the commit is refused, 30 files lack a licence header:' >&2\n" + names + "exit 1\n",
          "lint: the commit is refused, 30 files lack a licence header:\nsrc/file1.c\nsrc/file2.c\n\u2026\nsrc/file24.c\n"
          "src/file25.c\nsrc/file26.c\nsrc/file27.c\nsrc/file28.c\nsrc/file29.c\nsrc/file30.c",
          "lint: the commit is refused", "src/file30.c" },
        { "a reason written last", checks + "echo 'lint: file 200 has no licence header; commit refused' >&2\nexit 1\n",
          "checked file 1\nchecked file 2\nchecked file 3\n\u2026\nchecked file 194\nchecked file 195\nchecked file 196\n"
          "checked file 197\nchecked file 198\nchecked file 199\nlint: file 200 has no licence header; commit refused",
          "checked file 1\u2026", "lint: file 200 has no licence header; commit refused" },
        { "progress rewritten with carriage returns",
          "printf 'Cleaning up: 491/500\\rCleaning up: 500/500\\n' >&2\necho 'lint: 3 files left dirty' >&2\nexit 1\n",
          "Cleaning up: 500/500\nlint: 3 files left dirty", "", "" },
        { "binary bytes", "cat '" + junk.string() + "' >&2\nexit 1\n", "[2000000 bytes that are not text]", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->toaster().clear();
        vantor::testing::writeScript(hooks, "pre-commit", c.script);
        click(centreOf(*page().commitButton()));
        const glimra::ui::Toast* toast = finishedToast();
        ASSERT_NE(toast, nullptr);
        waitForOperation();
        EXPECT_EQ(lastTaskWords(), c.words);
        EXPECT_EQ(toast->message(), c.words);
        if (c.firstRow.empty()) {
            EXPECT_FALSE(toast->isTruncated()) << ::testing::PrintToString(toast->lines());
            continue;
        }
        const std::vector<std::string> rows = toast->lines();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_TRUE(rows.front().starts_with(c.firstRow)) << rows.front();
        EXPECT_TRUE(rows.front().ends_with("\u2026")) << rows.front();
        EXPECT_TRUE(joinedRows(rows, 1).ends_with(c.endsWith)) << ::testing::PrintToString(rows);
        EXPECT_EQ(readMore(*toast), "Commit: " + c.words);
    }
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_EQ(page().commitMessageField()->text(), "Change the title");
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "notes\n");
}

// A push the server's pre-receive hook refuses: git says only that the hook
// declined, the server why, on its "remote:" lines, which the toast ends with.
TEST_F(ChangesPageToastTest, APushTheServerRefusesEndsInTheServersReason)
{
    const fs::path repo = makeProject("project");
    const fs::path remote = sandbox.makeBareRepo("origin.git");
    sandbox.git(repo, { "remote", "add", "origin", remote.string() });
    sandbox.git(repo, { "push", "-q", "origin", "main" });
    sandbox.git(repo, { "commit", "-q", "-m", "Change the title" });
    const std::string reason = "pre-receive: main is protected; push to a topic branch instead";
    vantor::testing::writeScript(remote / "hooks", "pre-receive", "echo 'checking 1 commit' >&2\necho '" + reason + "' >&2\nexit 1\n");
    openOnChanges(repo);

    menuItem("Repository", "Push")->trigger();
    const glimra::ui::Toast* toast = finishedToast();
    ASSERT_NE(toast, nullptr);
    const std::string words = "! [remote rejected] main -> main (pre-receive hook declined)\nfailed to push some refs to '"
                              + remote.string() + "'\nremote: checking 1 commit\nremote: " + reason;
    EXPECT_EQ(lastTaskWords(), words);
    const std::vector<std::string> rows = toast->lines();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.front().starts_with("! [remote rejected]")) << rows.front();
    EXPECT_TRUE(joinedRows(rows, 1).ends_with(reason)) << ::testing::PrintToString(rows);
    EXPECT_EQ(readMore(*toast), toast->title() + ": " + words);
}

// A commit its hook refuses at length ends in a toast whose "More" shows the
// hook's words whole in a box that holds the window until it is answered. The
// box only tells: Return, the keypad's Enter and Escape each close it and give
// the window back, and the next commit goes through the card at once.
TEST_F(ChangesPageToastTest, TheMoreBoxOfAFailedCommitClosesOnReturnTheKeypadsEnterAndEscape)
{
    const fs::path repo = makeProject("project");
    std::string hook;
    for (int i = 1; i <= 12; ++i)
        hook += "echo 'lint: README.md:" + std::to_string(i) + ": trailing whitespace'\n";
    vantor::testing::writeScript(repo / ".git" / "hooks", "pre-commit", hook + "exit 1\n");
    openOnChanges(repo);
    click(centreOf(*page().commitMessageField()));
    type("Change the title");

    for (const vantor::testing::DialogKey& key : vantor::testing::dialogKeys) {
        SCOPED_TRACE(key.what);
        click(centreOf(*page().commitButton()));
        ASSERT_TRUE(runUntil([&] { return toastLines().size() == 1u && !page().isBusy(); }));
        advance(40); // a tick of the toaster lays the toast out
        const glimra::ui::Toast& toast = *window->toaster().toasts().front();
        ASSERT_TRUE(toast.isTruncated()) << toast.message();
        std::optional<Point> more;
        for (int y = 0; y < toast.height() && !more; ++y)
            for (int x = 0; x < toast.width() && !more; ++x)
                if (toast.actionAt({ x, y }) == toast.moreButtonIndex())
                    more = toast.geometry().topLeft() + Point { x, y };
        ASSERT_TRUE(more.has_value());

        std::string shown;
        bool heldTheWindow = false;
        app.post([&] {
            auto* box = dynamic_cast<glimra::ui::MessageBox*>(app.windows().back());
            ASSERT_NE(box, nullptr);
            shown = box->title() + ": " + box->text();
            heldTheWindow = !window->isEnabled()
                && app.offscreen().inputFocus() == &glimra::ui::offscreen::OffscreenApplication::windowOf(*box);
            vantor::testing::answerWithKey(app.offscreen(), *box, key);
        });
        click(*more);
        EXPECT_TRUE(toastLines().empty()) << "read whole, the toast is done";
        EXPECT_NE(shown.find("lint: README.md:12: trailing whitespace"), std::string::npos) << shown;
        EXPECT_TRUE(heldTheWindow);
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(app.offscreen().inputFocus(), &native()) << "the keyboard is back on the window";
    }

    std::filesystem::remove(repo / ".git" / "hooks" / "pre-commit");
    click(centreOf(*page().commitButton()));
    waitForOperation();
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "Change the title\n");
}

TEST_F(ChangesPageToastTest, WritesLightAndDarkPicturesOfTheCommitToast)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        openOnChanges(makeProject(dark ? "dark-project" : "light-project"));
        commitThroughTheCard("Change the title");
        clickCheckBox(treeItem("notes.txt"));
        waitForPage();
        advance(40);
        app.offscreen().processPending();
        const auto written = app.offscreen().writePictures(directory, std::string("changesPage-toast-") + (dark ? "dark" : "light"));
        EXPECT_FALSE(written.empty());

        // Two failures in git's many words, on the default window.
        makeWindowInTheme(dark);
        window->setGeometry({ 180, 112, 1260, 787 });
        const fs::path failing = makeProject(dark ? "dark-failing" : "light-failing");
        sandbox.git(failing, { "remote", "add", "origin", (sandbox.path("remotes") / "a-rather-long-folder-name" / "at" / "a-long-path" / "origin.git").string() });
        openOnChanges(failing);
        menuItem("Repository", "Fetch")->trigger();
        ASSERT_TRUE(runUntil([&] { return window->toaster().toasts().size() == 1; }));
        waitForPage();
        menuItem("Repository", "Push")->trigger();
        ASSERT_TRUE(runUntil([&] { return window->toaster().toasts().size() == 2; }));
        waitForPage();
        advance(40);
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, std::string("changesPage-failures-") + (dark ? "dark" : "light")).empty());

        // A hook's refusal of many lines, cut to its verdict and its reason.
        makeWindowInTheme(dark);
        const fs::path refused = makeProject(dark ? "dark-refused" : "light-refused");
        vantor::testing::writeScript(refused / ".git" / "hooks", "pre-commit",
                                     "echo 'lint: the commit is refused, 30 files lack a licence header:' >&2\n"
                                     "i=1; while [ $i -le 30 ]; do echo \"src/file$i.c\" >&2; i=$((i+1)); done\n"
                                     "echo \"lint: run 'make licences' to add them\" >&2\nexit 1\n");
        openOnChanges(refused);
        commitThroughTheCard("Change the title");
        advance(40);
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, std::string("changesPage-refusedCommit-") + (dark ? "dark" : "light")).empty());
    }
}

} // namespace
} // namespace vantor::test
