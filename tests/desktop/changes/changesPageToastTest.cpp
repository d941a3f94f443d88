// The toast a commit ends with, over the changes page in the real main window:
// it leaves the commit card's controls free to use for the next commit.

#include "tests/desktop/changes/changesFixture.h"

#include "desktop/kit/appearanceSettings.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"
#include "tests/support/gitTestHelpers.h"

#include <algorithm>
#include <filesystem>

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

// A commit whose pre-commit hook writes errors without end held the page busy
// for ever, with no notice: it ends, the toast quotes the beginning and the end
// of what the hook wrote, and the message typed stays for the next try.
TEST_F(ChangesPageToastTest, ACommitWhoseHookWritesErrorsWithoutEndEndsQuotingTheHook)
{
    const fs::path repo = makeProject("project");
    const fs::path pidFile = sandbox.path("hook.pid");
    vantor::testing::writeFloodingPreCommitHook(repo / ".git" / "hooks", vantor::testing::hookFloods[0], pidFile);
    openOnChanges(repo);
    commitThroughTheCard("Change the title");
    ASSERT_EQ(toastLines().size(), 1u);
    EXPECT_EQ(toastLines()[0], "Commit: git commit was stopped: it wrote more than 4 MiB of error output"
                                   + std::string(vantor::testing::hookFloodQuoted));
    ASSERT_NE(page().commitMessageField(), nullptr);
    EXPECT_EQ(page().commitMessageField()->text(), "Change the title");
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "notes\n");
    EXPECT_TRUE(vantor::testing::processEnds(std::stoi(sandbox.readFile(sandbox.root(), "hook.pid"))))
        << "the hook still runs";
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
    }
}

} // namespace
} // namespace vantor::test
