// The clone page through the main window: real clones from a git daemon and
// from an HTTP server that asks for credentials, both on 127.0.0.1; the task
// entry with its progress and cancel; the credential retry; the form's checks.

#include "tests/desktop/startPages/startPagesFixture.h"

#include "desktop/git/taskRegistry.h"
#include "desktop/kit/credentialDialog.h"
#include "foundation/sqliteConnection.h"
#include "glimra/ui/application.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/clipboard.h"
#include "tests/support/authHttpServer.h"
#include "tests/support/checkoutStop.h"

#include <fstream>
#include <thread>

using vantor::desktop::TaskStatus;
using vantor::test::GitDaemon;
using vantor::test::StartPagesFixture;
namespace fs = std::filesystem;

namespace {

// Drives the clone page as a user would and checks the resulting folder, task entry and window
// title. The constructor publishes a repository through a local git daemon and shows the page; a
// test fills the form, starts the clone and runs the event loop until the task has ended. Starting
// adds the task entry at once, while the clone's outcome arrives through the loop, so results are
// read after waiting. Refusals by the form are read without waiting. Other tests publish further
// repositories, cancel, make git fail or ask for credentials, and most then inspect what is left
// on disk.
class CloneTest : public StartPagesFixture {
protected:
    CloneTest()
    {
        // `served` is the ordinary repository that clones are compared with. The folder of the
        // same name under the sandbox root holds the bare copies that are handed out, and the
        // daemon is started on it once tool.git is there.
        served = sandbox.makeRepo("source");
        sandbox.makeCommits(served, 12, "change");
        serve(served, "tool");
        daemon = std::make_unique<GitDaemon>(sandbox.root() / "served");
        fs::create_directories(sandbox.path("clones"));
        window->showCloneRepositoryPage();
        app.offscreen().processPending();
    }

    // Leaves the folder name alone, so a clone goes to the name taken from the URL unless the test
    // types one. Submodules are switched off each time; a test that wants them must tick the box
    // after this call.
    void fillForm(const std::string& url, const fs::path& parent)
    {
        enter(clonePage().urlField(), url);
        enter(clonePage().destination().parentField(), parent.string());
        clonePage().recurseSubmodulesBox()->setChecked(false);
    }
    // Waits for both halves, the entry having ended and the page no longer cloning, since a test
    // goes on to use either. It reads the page, so it cannot be used once the window is gone.
    bool lastTaskFinished() { return lastTaskEnded() && !clonePage().isCloning(); }
    /** Serves a bare copy of `work` from the daemon as `name`.git. */
    void serve(const fs::path& work, const std::string& name)
    {
        // The copy is a snapshot: commits made in `work` afterwards are not served, so a test must
        // finish its repository before calling this.
        sandbox.git(sandbox.root(), { "clone", "--bare", "-q", work.string(), (sandbox.root() / "served" / (name + ".git")).string() });
    }

    fs::path served;
    // Declared in the derived class, so it is destroyed before the fixture's own members, the
    // sandbox whose files it serves among them.
    std::unique_ptr<GitDaemon> daemon;
};

} // namespace

TEST_F(CloneTest, ClonesIntoTheDestinationWithProgressAndOpensTheNewWorkingTree)
{
    // Stored before the clone starts, so that the new repository's `user.name` can be compared
    // with it at the end.
    settings->replaceGitConfig({ { "user.name", "Stored Person" }, { "user.email", "stored@example.org" } });
    fillForm(daemon->url("tool.git"), sandbox.path("clones"));
    // The verdict on the URL appears some time after typing, so the loop has to run until the line
    // is no longer empty.
    ASSERT_TRUE(settle([&] { return !clonePage().status().text().empty(); }));
    EXPECT_EQ(clonePage().status().text(), "✓ valid git URI");

    std::vector<int> progress;
    // Records the percentage at each registry change. The registry may be empty and an entry may
    // have no percentage yet, so both are checked before reading. The values must never fall, must
    // include one strictly between 0 and 100, and must end at 100.
    auto watch = window->taskRegistry().changed.connect([&] {
        if (!window->taskRegistry().tasks().empty() && lastTask().progress)
            progress.push_back(*lastTask().progress);
    });
    clonePage().startClone();
    EXPECT_FALSE(clonePage().isVisible()) << "the form is left at once";
    ASSERT_FALSE(window->taskRegistry().tasks().empty());
    EXPECT_EQ(lastTask().title, "Clone tool");
    EXPECT_TRUE(static_cast<bool>(lastTask().cancel)) << "a running clone can be cancelled from its entry";

    ASSERT_TRUE(runUntil([&] { return lastTaskFinished(); }));
    EXPECT_EQ(lastTask().status, TaskStatus::succeeded);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "the percentage only grows";
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int p) { return p > 0 && p < 100; }))
        << "git's progress reached the entry before it completed";
    EXPECT_EQ(progress.back(), 100);

    const fs::path clone = sandbox.path("clones") / "tool";
    EXPECT_EQ(sandbox.headId(clone), sandbox.headId(served));
    EXPECT_EQ(sandbox.git(clone, { "config", "user.name" }), "Stored Person\n") << "the stored identity is the clone's";
    ASSERT_TRUE(waitForOpenCheck());
    EXPECT_EQ(window->title(), "Vantor — tool") << "opened when done";
}

// Another program holds the settings database: "Clone" is refused with the
// reason rather than ending the program or cloning with another git or author.
TEST_F(CloneTest, ACloneWhoseSettingsCannotBeReadIsRefusedWithTheReason)
{
    fillForm(daemon->url("tool.git"), sandbox.path("clones"));
    vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
    // An exclusive transaction keeps other connections from reading. It is held just across
    // startClone(), whose refusal is therefore immediate: the checks below run no event loop.
    other.execute("BEGIN EXCLUSIVE");
    clonePage().startClone();
    other.execute("ROLLBACK");
    EXPECT_EQ(clonePage().status().text(), "✗ The git to use and your identity could not be read: database is locked.");
    EXPECT_TRUE(clonePage().isVisible()) << "nothing started";
    EXPECT_FALSE(clonePage().isCloning());
    EXPECT_TRUE(window->taskRegistry().tasks().empty());
    EXPECT_FALSE(fs::exists(sandbox.path("clones") / "tool"));
}

TEST_F(CloneTest, CredentialsTypedIntoTheUrlNeverReachTheNewRepository)
{
    // git daemon asks for none; what matters is where the typed ones end up.
    fillForm("git://ann:s3cret@" + daemon->url("tool.git").substr(6), sandbox.path("clones"));
    clonePage().openWhenDoneBox()->setChecked(false);
    clonePage().startClone();
    EXPECT_EQ(lastTask().title, "Clone tool");
    ASSERT_TRUE(runUntil([&] { return lastTaskFinished(); }));
    EXPECT_EQ(lastTask().status, TaskStatus::succeeded) << (lastTask().messages.empty() ? "" : lastTask().messages.back().text);
    const fs::path clone = sandbox.path("clones") / "tool";
    EXPECT_EQ(sandbox.git(clone, { "config", "remote.origin.url" }), daemon->url("tool.git") + "\n");
    EXPECT_EQ(window->title(), "Vantor") << "not opened when the box is unticked";
}

TEST_F(CloneTest, CancellingRemovesTheFolderTheCloneMadeAndKeepsOneThatWasThere)
{
    struct Case {
        const char* name;
        bool existedBefore;
    };
    // `fresh` is a folder the clone has to make and so must remove. `kept` exists beforehand,
    // empty, and must be there afterwards, still empty.
    const Case cases[] = { { "fresh", false }, { "kept", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path parent = sandbox.path(std::string("parent-") + c.name);
        fs::create_directories(parent);
        if (c.existedBefore)
            fs::create_directories(parent / c.name);
        // Starting a clone leaves the form, so each round has to show it again.
        window->showCloneRepositoryPage();
        app.offscreen().processPending();
        fillForm(daemon->url("tool.git"), parent);
        enter(clonePage().destination().nameField(), c.name);
        clonePage().startClone();
        // Cancelled straight after the start, before this test has run the loop, so the stop has
        // to work however little git has done by then.
        ASSERT_TRUE(lastTask().cancel);
        lastTask().cancel(); // as the tasks popup's cancel does
        ASSERT_TRUE(runUntil([&] { return lastTaskFinished(); }));
        EXPECT_EQ(lastTask().status, TaskStatus::failed);
        ASSERT_FALSE(lastTask().messages.empty());
        EXPECT_EQ(lastTask().messages.back().text, "Stopped") << "stopped, not failed";
        EXPECT_EQ(fs::exists(parent / c.name), c.existedBefore);
        if (c.existedBefore) {
            // Collects the relative path of whatever remains, at any depth, so that a failure
            // names the leftovers instead of just counting them.
            std::string left;
            for (const auto& entry : fs::recursive_directory_iterator(parent / c.name))
                left += entry.path().lexically_relative(parent / c.name).string() + ' ';
            EXPECT_EQ(left, "") << "nothing of the clone is left in it";
        }
        EXPECT_EQ(window->title(), "Vantor");
    }
}

// Cancelled from its task entry midway through its checkout into an empty
// folder the user made: what another program wrote there meanwhile stays, and
// the folders holding it, the README it put in place of the checkout's too;
// the checkout's other files and folders and the repository go, and the
// user's folder stays.
TEST_F(CloneTest, CancellingMidwayTakesOutOfTheUsersFolderOnlyWhatTheCheckoutWrote)
{
    serve(vantor::testing::makeRepositoryToCheckOut(sandbox, "stoppable"), "stoppable");
    const fs::path stops = sandbox.path("stops");
    // Set up before the clone starts, since it is that clone's checkout which has to stop midway.
    vantor::testing::stopEveryCheckout(sandbox, vantor::testing::CheckoutStop::midway, stops);
    const fs::path folder = sandbox.path("clones") / "mine";
    fs::create_directories(folder);

    fillForm(daemon->url("stoppable.git"), sandbox.path("clones"));
    enter(clonePage().destination().nameField(), "mine");
    clonePage().startClone();
    // The marker file tells that the checkout has begun and is being held. Only then are the other
    // program's files written, and only after them comes the cancel; in another order there would
    // be no mixture of files to tell apart.
    ASSERT_TRUE(runUntil([&] { return fs::exists(stops / "stopped"); }));
    vantor::testing::writeAsAnotherProgram(folder);
    ASSERT_TRUE(lastTask().cancel);
    lastTask().cancel();
    ASSERT_TRUE(runUntil([&] { return lastTaskFinished(); }));
    EXPECT_EQ(lastTask().status, TaskStatus::failed);

    ASSERT_TRUE(fs::is_directory(folder)) << "the user's folder stays";
    // Exact equality checks both directions: nothing of the other program's is lost and nothing of
    // the checkout's remains.
    EXPECT_EQ(vantor::testing::pathsBelow(folder), vantor::testing::anotherProgramsPaths);
    EXPECT_EQ(sandbox.readFile(folder, "README"), "theirs\n");
    EXPECT_EQ(window->title(), "Vantor") << "nothing was opened";
}

TEST_F(CloneTest, ASubmoduleThatCannotBeClonedLeavesTheMainRepositoryOpenAndIsNamedInTheTask)
{
    const fs::path work = sandbox.makeRepo("app");
    sandbox.commitFile(work, "main.c", "int main() {}\n", "app");
    // Added from the URL that works, because git has to clone the library to record it. The
    // address in .gitmodules is changed afterwards and committed, so whoever clones `app` is sent
    // to a repository that does not exist.
    sandbox.git(work, { "submodule", "add", "-q", daemon->url("tool.git"), "lib" });
    // Served by nobody: the submodule cannot come.
    sandbox.git(work, { "config", "-f", ".gitmodules", "submodule.lib.url", daemon->url("missing.git") });
    sandbox.commitAll(work, "add the library");
    serve(work, "app");

    fillForm(daemon->url("app.git"), sandbox.path("clones"));
    // Must follow fillForm(), which unticks the box.
    clonePage().recurseSubmodulesBox()->setChecked(true);
    clonePage().startClone();
    ASSERT_TRUE(runUntil([&] { return lastTaskFinished(); }));
    EXPECT_EQ(lastTask().title, "Clone app");
    EXPECT_EQ(lastTask().status, TaskStatus::failed);
    ASSERT_FALSE(lastTask().messages.empty());
    const std::string error = lastTask().messages.back().text;
    EXPECT_TRUE(error.starts_with("submodule 'lib' failed: ")) << error;
    EXPECT_NE(error.find("missing.git"), std::string::npos) << "why: " << error;

    const fs::path clone = sandbox.path("clones") / "app";
    EXPECT_EQ(sandbox.headId(clone), sandbox.headId(work)) << "kept, as git keeps it";
    // Submodules are left out of this status: lib could not come, but the main repository's own
    // files must be complete and unchanged.
    EXPECT_EQ(sandbox.git(clone, { "status", "--porcelain", "--ignore-submodules=all" }), "");
    ASSERT_TRUE(waitForOpenCheck());
    EXPECT_EQ(window->title(), "Vantor — app") << "opened like any clone";
}

// The user's git cannot check the files out (a required smudge filter fails,
// as a missing LFS program's does): git keeps the cloned repository and says
// to look at it with git status, so it is kept, opened and the task says why.
TEST_F(CloneTest, ACheckoutThatFailsKeepsTheRepositoryGitKeptAndSaysWhy)
{
    const fs::path work = sandbox.makeRepo("filtered");
    sandbox.commitFile(work, ".gitattributes", "*.txt filter=boom\n", "attributes");
    sandbox.commitFile(work, "a.txt", "a\n", "text");
    serve(work, "filtered");
    // Set after the commits, as a required filter without a clean command would make adding a.txt
    // fail. It is global because the clone has no configuration of its own yet. `false` exits with
    // an error, and `required` makes git treat that as a failed checkout instead of writing the
    // file unfiltered.
    sandbox.git(sandbox.root(), { "config", "--global", "filter.boom.smudge", "false" });
    sandbox.git(sandbox.root(), { "config", "--global", "filter.boom.required", "true" });

    fillForm(daemon->url("filtered.git"), sandbox.path("clones"));
    clonePage().startClone();
    ASSERT_TRUE(runUntil([&] { return lastTaskFinished(); }));
    EXPECT_EQ(lastTask().status, TaskStatus::failed);
    ASSERT_FALSE(lastTask().messages.empty());
    const std::string error = lastTask().messages.back().text;
    EXPECT_TRUE(error.starts_with("Clone succeeded, but checkout failed: ")) << error;
    EXPECT_NE(error.find("smudge filter boom failed"), std::string::npos) << "why: " << error;

    const fs::path clone = sandbox.path("clones") / "filtered";
    // The commits did arrive, so HEAD matches even though the working files could not be written.
    EXPECT_EQ(sandbox.headId(clone), sandbox.headId(work)) << "kept, as git keeps it";
    ASSERT_TRUE(waitForOpenCheck());
    EXPECT_EQ(window->title(), "Vantor \u2014 filtered") << "opened, where git status shows what is missing";
}

TEST_F(CloneTest, TheFormRefusesWhatCannotBeClonedAndSaysWhere)
{
    struct Case {
        std::string url;
        bool withParent;
        const char* urlStatus;
        const char* destinationStatus;
    };
    // An empty URL and a plain local path are refused at the URL's line. The third case has a good
    // URL but no parent folder, so the message moves to the destination's line.
    const Case cases[] = {
        { "", true, "✗ enter a valid git URI", "" },
        { "/srv/tool.git", true, "✗ enter a valid git URI", "" },
        { daemon->url("tool.git"), false, "", "✗ set a destination folder" }, // the URL's line is left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        enter(clonePage().urlField(), c.url);
        enter(clonePage().destination().parentField(), c.withParent ? sandbox.path("clones").string() : "");
        // Counted in each round and compared after it, so that a refused start is seen to add no
        // entry.
        const std::size_t tasksBefore = window->taskRegistry().tasks().size();
        clonePage().startClone();
        EXPECT_EQ(clonePage().status().text(), c.urlStatus);
        EXPECT_EQ(clonePage().destination().status().text(), c.destinationStatus);
        EXPECT_EQ(window->taskRegistry().tasks().size(), tasksBefore) << "nothing started";
        EXPECT_TRUE(clonePage().isVisible());
    }
}

TEST_F(CloneTest, PasteFillsTheUrlAndShowsATickForTwoSeconds)
{
    glimra::ui::Application::instance()->clipboard()->setText(daemon->url("tool.git"));
    glimra::ui::Label* paste = findLabel(clonePage(), "Paste");
    glimra::ui::Label* tick = findLabel(clonePage(), "✓");
    ASSERT_NE(paste, nullptr);
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(paste->isVisible());
    EXPECT_FALSE(tick->isVisible()) << "the tick shows only after a paste";

    click(centreOf(*paste));
    app.offscreen().processPending();
    EXPECT_EQ(clonePage().urlField()->text(), daemon->url("tool.git"));
    // The pasted URL suggests a name, but the name field's own text stays empty, so the suggestion
    // is not mistaken for something the user typed.
    EXPECT_EQ(clonePage().destination().folderNameText(), "") << "the name is only a default";
    EXPECT_FALSE(paste->isVisible());
    EXPECT_TRUE(tick->isVisible());

    // While the tick shows, a second paste does nothing: the URL field must still hold the first
    // text.
    glimra::ui::Application::instance()->clipboard()->setText("ignored while the tick shows");
    clonePage().pasteFromClipboard();
    EXPECT_EQ(clonePage().urlField()->text(), daemon->url("tool.git"));

    // Moves on by the full two seconds, after which the two labels change places again.
    advance(2000);
    EXPECT_TRUE(paste->isVisible());
    EXPECT_FALSE(tick->isVisible());
    EXPECT_EQ(clonePage().status().text(), "✓ valid git URI") << "the pasted URL was checked";
}

TEST_F(CloneTest, CredentialsInTheUrlOrTheFieldsReachAServerThatAsksAndStayOutOfTheRepository)
{
    // Served over git's dumb HTTP protocol by a server that wants ann:s3cr3t.
    const fs::path remote = sandbox.root() / "served" / "tool.git";
    // Dumb HTTP serves plain files, and git finds the refs and packs through lists that this
    // command writes. A bare repository does not have them up to date by itself.
    sandbox.git(remote, { "update-server-info" });
    vantor::testing::AuthHttpServer server(sandbox.root() / "served", "Basic YW5uOnMzY3IzdA==");
    const std::string plainUrl = server.url() + "/tool.git";
    struct Case {
        const char* name;
        std::string url;
        const char* username;
        const char* password;
    };
    const Case cases[] = {
        { "fromUrl", "http://ann:s3cr3t@" + plainUrl.substr(7), "", "" },
        { "percentEncoded", "http://ann:s3cr%33t@" + plainUrl.substr(7), "", "" }, // "%33" is "3"
        { "fromFields", plainUrl, "ann", "s3cr3t" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->showCloneRepositoryPage();
        app.offscreen().processPending();
        fillForm(c.url, sandbox.path("clones"));
        enter(clonePage().destination().nameField(), c.name);
        enter(clonePage().usernameField(), c.username);
        enter(clonePage().passwordField(), c.password);
        clonePage().openWhenDoneBox()->setChecked(false);
        // One server serves all three rounds and its count keeps growing, so each round compares
        // with the number it started from.
        const int askedBefore = server.unauthorizedRequests();
        clonePage().startClone();
        // The title comes from the URL, not from the folder: the folder is named after the case,
        // yet the task is still `Clone tool`.
        EXPECT_EQ(lastTask().title, "Clone tool");
        ASSERT_TRUE(runUntil([&] { return lastTaskFinished(); }));
        ASSERT_EQ(lastTask().status, TaskStatus::succeeded) << (lastTask().messages.empty() ? "" : lastTask().messages.back().text);
        EXPECT_GT(server.unauthorizedRequests(), askedBefore) << "git asked the server without them first";

        const fs::path clone = sandbox.path("clones") / c.name;
        EXPECT_EQ(sandbox.headId(clone), sandbox.headId(served));
        EXPECT_EQ(sandbox.git(clone, { "config", "remote.origin.url" }), plainUrl + "\n");
        // Checking the remote's URL is not enough, since git also notes where a clone came from in
        // its reflogs. Each regular file is read as raw bytes and searched for the password.
        for (const auto& entry : fs::recursive_directory_iterator(clone / ".git")) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(contents.find("s3cr3t"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(CloneTest, AFirstAuthenticationFailureAsksForCredentialsOnceAndTriesAgain)
{
    const fs::path remote = sandbox.root() / "served" / "tool.git";
    sandbox.git(remote, { "update-server-info" });
    vantor::testing::AuthHttpServer server(sandbox.root() / "served", "Basic YW5uOnMzY3IzdA=="); // ann:s3cr3t
    fillForm(server.url() + "/tool.git", sandbox.path("clones"));
    clonePage().openWhenDoneBox()->setChecked(false);

    // The dialog the page opens after git was refused: the user signs in.
    int dialogsShown = 0;
    // The function captures the pointer that owns it so that it can post itself again. That is a
    // cycle, which is why it is emptied once the loop has finished.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
        // Until the newest window is the credential dialog the cast gives null, and the poll waits
        // two milliseconds and queues itself again. Once it has signed in it returns without
        // posting, so it ends there.
        if (auto* dialog = dynamic_cast<vantor::desktop::CredentialDialog*>(app.windows().back())) {
            ++dialogsShown;
            dialog->usernameField()->setText("ann");
            dialog->passwordField()->setText("s3cr3t");
            dialog->accept();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        app.post(*poll);
    };
    // Armed when the refused attempt's entry goes, right before the dialog's own loop
    // runs (a poll posted earlier would keep the test's loop from ever running dry).
    bool armed = false;
    // Starting the clone changes the registry too, but it then holds an entry and nothing is
    // armed. The first change that leaves it empty is the refused attempt's removal. The flag
    // keeps a later one from starting a second poll.
    auto arm = window->taskRegistry().changed.connect([&] {
        if (armed || !window->taskRegistry().tasks().empty())
            return;
        armed = true;
        app.post(*poll);
    });
    clonePage().startClone();
    // The dialog count is tested first, so the refused attempt's entry cannot be taken for the end
    // of the clone.
    ASSERT_TRUE(runUntil([&] { return dialogsShown == 1 && lastTaskFinished(); }));
    *poll = nullptr;
    EXPECT_EQ(lastTask().status, TaskStatus::succeeded) << (lastTask().messages.empty() ? "" : lastTask().messages.back().text);
    EXPECT_EQ(window->taskRegistry().tasks().size(), 1u) << "the refused attempt's entry made way for the retry's";
    EXPECT_EQ(clonePage().usernameField()->text(), "ann") << "the fields take what was entered";
    EXPECT_EQ(sandbox.headId(sandbox.path("clones") / "tool"), sandbox.headId(served));
}

TEST_F(CloneTest, ClosingTheWindowWhileACloneRunsLeavesNothingHalfMade)
{
    fillForm(daemon->url("tool.git"), sandbox.path("clones"));
    clonePage().startClone();
    // Makes sure a clone is under way before the window goes. After the reset neither the page nor
    // the registry may be touched, so the wait below looks at the disk alone.
    ASSERT_FALSE(window->taskRegistry().tasks().empty());
    window.reset(); // the page goes after the registry: it must not touch the entry
    // The clone is stopped; its completion finds the page gone.
    EXPECT_TRUE(runUntil([&] { return !fs::exists(sandbox.path("clones") / "tool"); }));
}
