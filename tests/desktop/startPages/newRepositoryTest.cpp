// The new-repository page through the main window: the name check, the
// checks of "Create repository", a real creation with the stored identity, and
// its task entry: a cancel, a time limit and a failure that leave no folder.

#include "tests/desktop/startPages/startPagesFixture.h"

#include "desktop/git/taskRegistry.h"
#include "foundation/sqliteConnection.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/textPainter.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/widgetSearch.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

using vantor::desktop::StatusLine;
using vantor::desktop::TaskStatus;
using vantor::test::StartPagesFixture;
namespace fs = std::filesystem;

namespace {

class NewRepositoryTest : public StartPagesFixture {
protected:
    NewRepositoryTest()
    {
        fs::create_directories(sandbox.path("projects"));
        window->showNewRepositoryPage();
        app.offscreen().processPending();
    }
    /** Fills name and parent and waits for the name check's answer. */
    std::string nameCheck(const std::string& name, const std::string& parent)
    {
        enter(newPage().destination().parentField(), parent);
        enter(newPage().nameField(), name);
        settle([&] { return !newPage().status().text().empty(); });
        return newPage().status().text();
    }

    /** Starts the creation as "Create repository" does and lets its check of the destination answer. */
    void create()
    {
        newPage().startCreate();
        ASSERT_TRUE(drainPathChecks());
    }

    /** Scrolls the form to its foot and clicks the button with that text, as the user does. */
    void pressButton(const std::string& text)
    {
        for (auto* scroll : vantor::testing::allWidgets<glimra::ui::ScrollView>(&newPage()))
            scroll->setScrollY(1 << 20); // clamped to the end
        app.offscreen().processPending();
        for (auto* button : vantor::testing::allWidgets<glimra::ui::PushButton>(&newPage())) {
            if (button->text() == text) {
                click(centreOf(*button));
                app.offscreen().processPending();
                return;
            }
        }
        ADD_FAILURE() << "no \"" << text << "\" button";
    }

    /** Clicks "Create repository"; its check of the destination answers. */
    void pressCreate()
    {
        pressButton("Create repository");
        ASSERT_TRUE(drainPathChecks());
    }

    bool creationEnded() { return !newPage().isCreating() && lastTaskEnded(); }
};

/** Every file and link under `folder` with its bytes: what must stay as it was. */
std::map<std::string, std::string> contentsOf(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink()) {
            contents[entry.path().string()] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            contents[entry.path().string()] = bytes.str();
        } else {
            contents[entry.path().string()] = "folder";
        }
    }
    return contents;
}

} // namespace

// In the default window of a 1440 x 900 screen the subtitle took one line and
// was cut at the page's edge.
TEST_F(NewRepositoryTest, TheSubtitleWrapsInTheDefaultWindowAndShowsWhole)
{
    const std::string subtitle = "Initialize a fresh Git repository on your disk. Vantor will scaffold the working tree, "
                                 "stage the starter files, and seed the first commit on your default branch.";
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        window->setGeometry({ 180, 112, 1260, 787 });
        window->showNewRepositoryPage();
        app.offscreen().processPending();

        glimra::ui::Label* label = vantor::testing::wrappedLabel(newPage(), subtitle);
        ASSERT_NE(label, nullptr) << "the subtitle is shown whole";
        const std::vector<std::string> lines = glimra::ui::splitLines(label->text());
        EXPECT_GE(lines.size(), 2u) << "it wraps";
        for (const std::string& line : lines)
            EXPECT_LE(glimra::ui::textAdvance(line, label->style()->font), float(label->width())) << line;
        const glimra::gfx::FontMetrics metrics = glimra::ui::fontMetrics(label->style()->font);
        EXPECT_GE(float(label->height()), float(lines.size()) * (metrics.descent - metrics.ascent)) << "every line in its box";
        const glimra::ui::Widget* page = &newPage();
        EXPECT_LE(label->windowPosition().x + label->width(), page->windowPosition().x + page->width());
        glimra::ui::Label* next = vantor::testing::wrappedLabel(newPage(), "PROJECT");
        ASSERT_NE(next, nullptr);
        EXPECT_GE(next->windowPosition().y, label->windowPosition().y + label->height()) << "nothing below runs into it";

        app.offscreen().processPending();
        const fs::path file = fs::current_path() / "pictures" / (std::string("newRepository-default-") + (dark ? "dark" : "light") + ".png");
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(native().picture().writePng(file.string()));
    }
}

TEST_F(NewRepositoryTest, CreatesTheRepositoryWithItsStarterFilesAndTheStoredIdentityAndOpensIt)
{
    settings->replaceGitConfig({ { "user.name", "Stored Person" }, { "user.email", "stored@example.org" } });
    makeWindow(); // the form shows the identity stored when it is built
    window->showNewRepositoryPage();
    app.offscreen().processPending();
    EXPECT_TRUE(newPage().nameField()->hasFocus());
    EXPECT_EQ(newPage().selectedGitignore(), 3u) << "Rust";
    EXPECT_EQ(newPage().selectedLicense(), 1u) << "MIT";
    EXPECT_NE(findLabel(newPage(), "4 files staged · author Stored Person"), nullptr);

    const fs::path target = sandbox.path("projects") / "fresh";
    EXPECT_EQ(nameCheck("fresh", sandbox.path("projects").string()), "✓ available at " + target.string());
    EXPECT_EQ(newPage().destination().folderNameText(), "fresh") << "the folder name follows the repository name";
    enter(newPage().descriptionField(), "A small tool");
    enter(newPage().messageField(), "Start the tool");

    create();
    ASSERT_TRUE(runUntil([&] { return window->title() == "Vantor — fresh"; }));
    EXPECT_FALSE(newPage().isVisible()) << "the form is left once the repository is made";
    EXPECT_FALSE(newPage().isCreating());

    EXPECT_EQ(sandbox.readFile(target, ".gitignore"), "# Rust\n/target/\n");
    EXPECT_NE(sandbox.readFile(target, "LICENSE").find("Stored Person"), std::string::npos);
    EXPECT_NE(sandbox.readFile(target, "README.md").find("A small tool"), std::string::npos);
    EXPECT_EQ(sandbox.git(target, { "log", "-1", "--format=%an <%ae>|%s" }), "Stored Person <stored@example.org>|Start the tool\n");
    EXPECT_EQ(sandbox.git(target, { "ls-files" }), ".gitignore\nLICENSE\nREADME.md\n");
    EXPECT_EQ(sandbox.git(target, { "symbolic-ref", "HEAD" }), "refs/heads/main\n");
}

TEST_F(NewRepositoryTest, TheNameCheckAndCreateGiveTheSameAnswerAndAFailedCheckNeverClaimsTheFolderIsFree)
{
    fs::create_directories(sandbox.path("projects") / "taken");
    std::ofstream(sandbox.path("aFile")) << "not a folder\n";
    struct Case {
        const char* name;
        std::string parent;
        std::string answerStart; // of both the name check and Create's refusal
    };
    const Case cases[] = {
        { "taken", sandbox.path("projects").string(), "✗ \"" + (sandbox.path("projects") / "taken").string() + "\" already exists" },
        // The status query fails (a file where a folder should be): the check says so.
        { "name", sandbox.path("aFile").string(), "✗ cannot check \"" + (sandbox.path("aFile") / "name").string() + "\": " },
        { "name", "", "✗ set a destination folder" }, // one rule: no parent is no destination
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (" in " + c.parent));
        const std::string checked = nameCheck(c.name, c.parent);
        EXPECT_TRUE(checked.starts_with(c.answerStart)) << checked;
        EXPECT_EQ(checked.find("available"), std::string::npos);
        EXPECT_EQ(newPage().status().kind(), StatusLine::Error);

        create();
        EXPECT_TRUE(newPage().isVisible()) << "nothing started";
        EXPECT_FALSE(newPage().isCreating());
        EXPECT_TRUE(newPage().destination().status().text().starts_with(c.answerStart)) << newPage().destination().status().text();
    }
    EXPECT_FALSE(fs::exists(sandbox.path("aFile") / "name"));

    enter(newPage().nameField(), "");
    create();
    EXPECT_EQ(newPage().status().text(), "✗ enter a repository name");
}

// Another program holds the settings database: the form still opens (its
// identity card asks git itself), and "Create repository" is refused with the
// reason rather than ending the program or creating with another git or author.
TEST_F(NewRepositoryTest, ACreationWhoseSettingsCannotBeReadIsRefusedWithTheReason)
{
    settings->replaceGitConfig({ { "user.name", "Stored Person" }, { "user.email", "stored@example.org" } });
    vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
    other.execute("BEGIN EXCLUSIVE");
    makeWindow();
    window->showNewRepositoryPage();
    app.offscreen().processPending();
    EXPECT_EQ(nameCheck("fresh", sandbox.path("projects").string()), "✓ available at " + (sandbox.path("projects") / "fresh").string());

    newPage().startCreate();
    EXPECT_EQ(newPage().status().text(), "✗ The git to use and your identity could not be read: database is locked.");
    EXPECT_EQ(newPage().status().kind(), StatusLine::Error);
    EXPECT_TRUE(newPage().isVisible()) << "nothing started";
    EXPECT_FALSE(newPage().isCreating());
    EXPECT_TRUE(window->taskRegistry().tasks().empty());
    EXPECT_FALSE(fs::exists(sandbox.path("projects") / "fresh"));
    other.execute("ROLLBACK");

    newPage().startCreate();
    ASSERT_TRUE(runUntil([&] { return window->title() == "Vantor — fresh"; })) << newPage().status().text();
    EXPECT_EQ(sandbox.git(sandbox.path("projects") / "fresh", { "log", "-1", "--format=%an" }), "Stored Person\n");
}

TEST_F(NewRepositoryTest, AChangedParentAsksAgainSoAStaleAnswerIsNotLeftStanding)
{
    fs::create_directories(sandbox.path("other") / "tool");
    EXPECT_TRUE(nameCheck("tool", sandbox.path("projects").string()).starts_with("✓ available at "));
    enter(newPage().destination().parentField(), sandbox.path("other").string());
    EXPECT_EQ(newPage().status().text(), "") << "cleared by the edit";
    settle([&] { return !newPage().status().text().empty(); });
    EXPECT_TRUE(newPage().status().text().ends_with("already exists")) << newPage().status().text();
}

TEST_F(NewRepositoryTest, AFailedCreationIsToldInItsTaskAndLeavesNoFolder)
{
    enter(newPage().branchField(), "bad..branch"); // git init refuses this branch name, after making the folder
    nameCheck("broken", sandbox.path("projects").string());
    pressCreate();
    ASSERT_TRUE(runUntil([&] { return creationEnded(); }));
    EXPECT_EQ(lastTask().title, "Create broken");
    EXPECT_EQ(lastTask().status, TaskStatus::failed);
    const std::string expected = "Could not create the repository at " + (sandbox.path("projects") / "broken").string()
        + ": invalid initial branch name: 'bad..branch'";
    ASSERT_FALSE(lastTask().messages.empty());
    EXPECT_EQ(lastTask().messages.back().text, expected);
    const auto toasts = toastLines();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "Create broken: " + expected);
    EXPECT_EQ(window->title(), "Vantor") << "nothing opened";
    EXPECT_EQ(newPage().status().kind(), StatusLine::Error) << "the form tells it too when shown again";
    EXPECT_FALSE(fs::exists(sandbox.path("projects") / "broken")) << "a retry is not refused as \"already exists\"";
}

TEST_F(NewRepositoryTest, GitVariablesOfTheProgramsCallerLeadNoCommandIntoAnotherRepository)
{
    // As if Vantor had been started from a hook of another repository.
    const fs::path other = sandbox.makeRepo("other");
    sandbox.commitFile(other, "theirs.txt", "their work\n", "their commit");
    sandbox.writeFile(other, "staged.txt", "staged\n");
    sandbox.git(other, { "add", "staged.txt" });
    const auto before = contentsOf(other);
    {
        std::optional<vantor::testing::ScopedEnvironment> inherited(std::in_place);
        ASSERT_TRUE(whileWorkersHeld([&] {
            inherited->set("GIT_DIR", (other / ".git").string());
            inherited->set("GIT_WORK_TREE", other.string());
            inherited->set("GIT_INDEX_FILE", (other / ".git" / "index").string());
            inherited->set("GIT_OBJECT_DIRECTORY", (other / ".git" / "objects").string());
            inherited->set("GIT_COMMON_DIR", (other / ".git").string());
            inherited->set("GIT_PREFIX", "sub/");
        }));
        nameCheck("fresh", sandbox.path("projects").string());
        pressCreate();
        ASSERT_TRUE(runUntil([&] { return creationEnded(); }));
        EXPECT_EQ(lastTask().status, TaskStatus::succeeded) << (lastTask().messages.empty() ? "" : lastTask().messages.back().text);
        ASSERT_TRUE(runUntil([&] { return window->title() == "Vantor — fresh"; }));
        ASSERT_TRUE(whileWorkersHeld([&] { inherited.reset(); }));
    }
    const fs::path target = sandbox.path("projects") / "fresh";
    EXPECT_EQ(sandbox.git(target, { "log", "--format=%s" }), "Initial commit\n");
    EXPECT_EQ(sandbox.git(target, { "ls-files" }), ".gitignore\nLICENSE\nREADME.md\n");
    EXPECT_EQ(sandbox.git(target, { "rev-parse", "--absolute-git-dir" }), (target / ".git").string() + "\n");
    EXPECT_EQ(contentsOf(other), before) << "the other repository is untouched, byte for byte";
}

TEST_F(NewRepositoryTest, AHungCreationIsCancelledFromItsTaskAndATryAgainSucceeds)
{
    const fs::path hookStarted = vantor::testing::installHangingPreCommitHook(sandbox);
    nameCheck("fresh", sandbox.path("projects").string());
    pressCreate();
    ASSERT_EQ(window->taskRegistry().tasks().size(), 1u);
    EXPECT_EQ(lastTask().title, "Create fresh");
    ASSERT_TRUE(runUntil([&] { return fs::exists(hookStarted); })) << "the commit reached the hook";

    // The form was left by its back link: the creation goes on. Shown again
    // while it hangs, the form says why a second press starts nothing.
    newPage().backRequested.emit();
    app.offscreen().processPending();
    EXPECT_FALSE(newPage().isVisible());
    EXPECT_TRUE(newPage().isCreating());
    window->showNewRepositoryPage();
    app.offscreen().processPending();
    pressCreate();
    EXPECT_EQ(newPage().status().text(), "✗ a repository is still being created");
    EXPECT_EQ(window->taskRegistry().tasks().size(), 1u);

    ASSERT_TRUE(lastTask().cancel);
    lastTask().cancel(); // as the tasks popup's cancel does
    ASSERT_TRUE(runUntil([&] { return creationEnded(); }));
    EXPECT_EQ(lastTask().status, TaskStatus::failed);
    ASSERT_FALSE(lastTask().messages.empty());
    EXPECT_TRUE(lastTask().messages.back().text.ends_with(": cancelled")) << lastTask().messages.back().text;
    EXPECT_FALSE(fs::exists(sandbox.path("projects") / "fresh")) << "the folder the creation made is gone";
    EXPECT_EQ(window->title(), "Vantor");

    sandbox.git(sandbox.root(), { "config", "--global", "--unset", "core.hooksPath" });
    advance(9000); // the failure's toast, over the form's foot, has gone
    EXPECT_TRUE(toastLines().empty());
    window->showNewRepositoryPage();
    app.offscreen().processPending();
    enter(newPage().nameField(), ""); // typed again
    EXPECT_EQ(nameCheck("fresh", sandbox.path("projects").string()),
              "✓ available at " + (sandbox.path("projects") / "fresh").string());
    pressCreate();
    ASSERT_TRUE(runUntil([&] { return window->title() == "Vantor — fresh"; }));
    EXPECT_EQ(lastTask().title, "Create fresh");
    EXPECT_EQ(lastTask().status, TaskStatus::succeeded);
    EXPECT_EQ(sandbox.git(sandbox.path("projects") / "fresh", { "log", "--format=%s" }), "Initial commit\n");
}

TEST_F(NewRepositoryTest, AHungCreationEndsAtItsTimeLimit)
{
    vantor::testing::installHangingPreCommitHook(sandbox);
    newPage().setCreationTimeLimit(std::chrono::milliseconds(300));
    nameCheck("fresh", sandbox.path("projects").string());
    pressCreate();
    ASSERT_TRUE(runUntil([&] { return creationEnded(); }));
    EXPECT_EQ(lastTask().status, TaskStatus::failed);
    ASSERT_FALSE(lastTask().messages.empty());
    EXPECT_TRUE(lastTask().messages.back().text.ends_with(": git did not finish within 300 ms")) << lastTask().messages.back().text;
    EXPECT_FALSE(fs::exists(sandbox.path("projects") / "fresh"));
}

// The checks of the destination ask the file system in path-check processes:
// with every worker of the pool busy they still answer, and while a slow share
// holds them "Create repository" waits for its answer without holding the
// window, and says it is still checking.
TEST_F(NewRepositoryTest, TheDestinationChecksNeedNoWorkerAndCreateWaitsForThemWithoutHoldingTheWindow)
{
    const fs::path target = sandbox.path("projects") / "fresh";
    {
        HeldWorkers held(pool);
        EXPECT_EQ(nameCheck("fresh", sandbox.path("projects").string()), "✓ available at " + target.string());
        EXPECT_TRUE(runUntil([&] { return !newPage().destination().status().text().empty(); }));
        EXPECT_EQ(newPage().destination().status().text(), "✓ exists");
    }
    {
        HeldPathChecks held(*this);
        newPage().startCreate();
        app.offscreen().processPending();
        EXPECT_TRUE(newPage().isVisible()) << "Create asked the file system on the UI thread";
        EXPECT_FALSE(newPage().isCreating());
        EXPECT_EQ(newPage().status().text(), "✓ available at " + target.string()) << "the name check's answer stands a while";
        advance(1500); // past a second
        EXPECT_EQ(newPage().status().text(), "Still checking…");
        bool ran = false;
        app.post([&ran] { ran = true; });
        EXPECT_TRUE(runUntil([&] { return ran; })) << "posted work waits";
    }
    ASSERT_TRUE(runUntil([&] { return window->title() == "Vantor — fresh"; }));
    EXPECT_EQ(sandbox.git(target, { "log", "--format=%s" }), "Initial commit\n");
}

// The folder appears, made by someone else, between the check that found it
// free and the creation, and holds a FIFO where git reads its ignore rules:
// git add would wait on it for ever. The creation stops before it, the form
// says why where the user is, and the folder keeps what it held.
TEST_F(NewRepositoryTest, AFolderHoldingAFifoGitignoreIsToldAndKeepsWhatItHeld)
{
    const fs::path target = sandbox.path("projects") / "fresh";
    EXPECT_EQ(nameCheck("fresh", sandbox.path("projects").string()), "✓ available at " + target.string());
    {
        HeldWorkers held(pool); // the creation is started but waits for a worker
        pressCreate();
        EXPECT_TRUE(newPage().isCreating());
        ASSERT_TRUE(fs::create_directory(target)) << "the creation ran before the folder was made";
        ASSERT_EQ(::mkfifo((target / ".gitignore").c_str(), 0600), 0);
        sandbox.writeFile(target, "notes.txt", "mine\n");
    }
    vantor::testing::FifoWatchdog watchdog(target / ".gitignore"); // lets a git that waits go after 10 s
    ASSERT_TRUE(runUntil([&] { return creationEnded(); }));

    const std::string expected = "Could not create the repository at " + target.string()
        + ": .gitignore is a FIFO, not a regular file: git would wait on it";
    EXPECT_TRUE(newPage().isVisible()) << "the form stays, to say it";
    EXPECT_EQ(newPage().status().text(), "✗ " + expected);
    EXPECT_EQ(newPage().status().kind(), StatusLine::Error);
    EXPECT_EQ(lastTask().status, TaskStatus::failed);
    ASSERT_FALSE(lastTask().messages.empty());
    EXPECT_EQ(lastTask().messages.back().text, expected);
    EXPECT_FALSE(watchdog.fired()) << "git waited on the FIFO";
    EXPECT_EQ(window->title(), "Vantor") << "nothing opened";
    EXPECT_TRUE(fs::is_fifo(target / ".gitignore"));
    EXPECT_EQ(sandbox.readFile(target, "notes.txt"), "mine\n");
    EXPECT_FALSE(fs::exists(target / "README.md")) << "nothing of ours was written into it";
}

// The user puts their own README into the folder after the check found it
// free, and before the creation writes: their README is kept byte for byte,
// not written over by the starter one, and the repository is made and opened
// with it.
TEST_F(NewRepositoryTest, AReadmeTheUserPutIntoTheFolderAfterTheCheckIsKept)
{
    const fs::path target = sandbox.path("projects") / "fresh";
    EXPECT_EQ(nameCheck("fresh", sandbox.path("projects").string()), "✓ available at " + target.string());
    const std::string theirs = "# My notes\n\nwritten before the repository\n";
    {
        HeldWorkers held(pool); // the creation is started but waits for a worker
        pressCreate();
        EXPECT_TRUE(newPage().isCreating());
        sandbox.writeFile(target, "README.md", theirs);
    }
    ASSERT_TRUE(runUntil([&] { return window->title() == "Vantor — fresh"; }));
    EXPECT_EQ(sandbox.readFile(target, "README.md"), theirs);
    EXPECT_EQ(sandbox.git(target, { "show", "HEAD:README.md" }), theirs);
    EXPECT_EQ(sandbox.readFile(target, ".gitignore"), "# Rust\n/target/\n") << "the starter files that were free are written";
    EXPECT_EQ(sandbox.git(target, { "ls-files" }), ".gitignore\nLICENSE\nREADME.md\n");
}

// git waits on a FIFO the user's configuration names as its excludes file:
// the form says the creation runs, and its "Cancel", or Escape, ends git's
// process and says so on the form, which keeps what was typed. A second
// "Cancel" leaves it.
TEST_F(NewRepositoryTest, CancelOnTheFormEndsTheGitItStartedAndSaysSo)
{
    const fs::path excludes = sandbox.path("excludes");
    ASSERT_EQ(::mkfifo(excludes.c_str(), 0600), 0);
    sandbox.git(sandbox.root(), { "config", "--global", "core.excludesFile", excludes.string() });
    vantor::testing::FifoWatchdog watchdog(excludes, std::chrono::seconds(30)); // lets a git not ended go

    const fs::path target = sandbox.path("projects") / "fresh";
    for (const bool byEscape : { false, true }) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        EXPECT_TRUE(nameCheck("fresh", sandbox.path("projects").string()).starts_with("✓ available at "));
        pressCreate();
        EXPECT_TRUE(newPage().isVisible()) << "the form stays while its git runs";
        EXPECT_EQ(newPage().status().text(), "Creating the repository at " + target.string() + "…");
        std::vector<pid_t> adding;
        ASSERT_TRUE(runUntil([&] { return !(adding = vantor::testing::processesRunningWith({ target.string(), "add" })).empty(); }))
            << "git add started";

        if (byEscape)
            key(glimra::ui::Key::Escape);
        else
            pressButton("Cancel");
        ASSERT_TRUE(runUntil([&] { return creationEnded(); }));
        for (const pid_t pid : adding)
            EXPECT_TRUE(vantor::testing::processEnds(pid)) << "git still runs";
        const std::string expected = "Could not create the repository at " + target.string() + ": cancelled";
        EXPECT_TRUE(newPage().isVisible());
        EXPECT_EQ(newPage().status().text(), "✗ " + expected);
        EXPECT_EQ(newPage().nameField()->text(), "fresh");
        EXPECT_EQ(lastTask().status, TaskStatus::failed);
        ASSERT_FALSE(lastTask().messages.empty());
        EXPECT_EQ(lastTask().messages.back().text, expected);
        EXPECT_FALSE(fs::exists(target)) << "the folder the creation made is gone";
        EXPECT_TRUE(fs::is_fifo(excludes));
        enter(newPage().nameField(), ""); // typed again for the next round
    }
    EXPECT_FALSE(watchdog.fired()) << "git was left waiting on the FIFO";

    pressButton("Cancel");
    EXPECT_FALSE(newPage().isVisible()) << "with nothing running, Cancel leaves the form";
}
