/*
 * Exercises the open, save and folder choosers against stub programs on a private PATH, so a test
 * decides which chooser exists, what it prints and how it exits, then checks the recorded
 * arguments and the returned paths. The first fixture's tests pass no owner window. The derived
 * fixture adds an offscreen application and an owner; work posted there before a dialog call runs
 * inside the loop the dialog turns while it waits. A stub therefore has to be added, and the
 * posted work queued, before the call that depends on it.
 */
#include "foundation/ui/fileDialogs.h"

#include "tests/support/stubPrograms.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/process.h"

#include "glimra/ui/application.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

using namespace vantor;
using vantor::testing::StubPrograms;
using Paths = std::vector<std::filesystem::path>;
using Arguments = std::vector<std::string>;

namespace {

class FileDialogsTest : public ::testing::Test {
protected:
    // PATH is replaced, not extended, so a chooser installed on the machine is never found. The
    // body runs after the members are built, so the stub folder is already known.
    FileDialogsTest() { environment.set("PATH", stubs.folder().string()); }

    // Takes the latest run, so earlier calls in the same test don't matter. The program must have
    // run at least once, because back() on an empty list is undefined.
    Arguments lastArguments(const std::string& program) { return stubs.runs(program).back().arguments; }

    // Declaration order matters: the stub folder lies inside the sandbox, and environment,
    // destroyed first, is gone before the folder that its PATH names.
    vantor::testing::GitSandbox sandbox;
    StubPrograms stubs {sandbox.root() / "bin"};
    vantor::testing::ScopedEnvironment environment;
};

} // namespace

TEST_F(FileDialogsTest, ZenityIsAskedForWhatTheOptionsSay)
{
    auto folder = sandbox.path("projects");
    std::filesystem::create_directories(folder);
    stubs.add("zenity", 0, "/chosen\n");

    FileDialogOptions title {.title = "Select git binary"};
    FileDialogOptions filtered {.initialDirectory = folder,
                                .filters = {{"Images", {"*.png", "*.jpg"}}, {"All files", {"*"}}},
                                .allowMultiple = true};
    FileDialogOptions missingFolder {.initialDirectory = sandbox.path("gone")};
    FileDialogOptions save {.initialDirectory = folder, .allowMultiple = true, .defaultFileName = "patch.diff"};

    openFileDialog(nullptr, title);
    EXPECT_EQ(lastArguments("zenity"), (Arguments {"--file-selection", "--title=Select git binary"}));
    openFileDialog(nullptr, filtered);
    // The separator is a newline because zenity's default, "|", may occur in a file name. The
    // trailing slash makes the folder the place to start in rather than a file to preselect.
    EXPECT_EQ(lastArguments("zenity"),
              (Arguments {"--file-selection", "--multiple", "--separator=\n", "--filename=" + folder.string() + "/",
                          "--file-filter=Images | *.png *.jpg", "--file-filter=All files | *"}));
    pickFolderDialog(nullptr, missingFolder); // a folder that does not exist is left out
    EXPECT_EQ(lastArguments("zenity"), (Arguments {"--file-selection", "--directory"}));
    saveFileDialog(nullptr, save); // several items make no sense when saving
    // Folder and default name are joined into one --filename, this time without a trailing slash.
    EXPECT_EQ(lastArguments("zenity"), (Arguments {"--file-selection", "--save", "--confirm-overwrite",
                                                   "--filename=" + (folder / "patch.diff").string()}));
}

TEST_F(FileDialogsTest, ChosenPathsComeBackInOrderAndCancelGivesNothing)
{
    stubs.add("zenity", 0, "/a/one file.txt\n/b/two|three.txt\n");
    // The space and the "|" inside the names show that only newlines split the output.
    EXPECT_EQ(openFileDialog(nullptr, {.allowMultiple = true}), (Paths {"/a/one file.txt", "/b/two|three.txt"}));

    stubs.add("zenity", 1); // the user cancelled
    EXPECT_TRUE(openFileDialog(nullptr, {}).empty());
    EXPECT_TRUE(saveFileDialog(nullptr, {}).empty());

    // The stub prints a path but exits with 5, so the output must be dropped: the exit code
    // decides, not whether something was printed.
    stubs.add("zenity", 5, "/half/written\n"); // the chooser failed
    EXPECT_TRUE(pickFolderDialog(nullptr, {}).empty());
}

TEST_F(FileDialogsTest, KdialogStandsInWhenZenityIsMissing)
{
    auto folder = sandbox.path("src");
    std::filesystem::create_directories(folder);
    // Only kdialog is in the stub folder, so the search for zenity fails and the fallback is
    // taken.
    stubs.add("kdialog", 0, "/src/a.png\n/src/b.png\n");

    auto chosen = openFileDialog(nullptr, {.title = "Pick",
                                           .initialDirectory = folder,
                                           .filters = {{"Images", {"*.png", "*.jpg"}}, {"Text", {"*.txt"}}},
                                           .allowMultiple = true});
    EXPECT_EQ(chosen, (Paths {"/src/a.png", "/src/b.png"}));
    // kdialog puts the patterns before the label, the reverse of zenity's order, with one filter
    // per line: "*.png *.jpg|Images". The start folder is a positional argument right after the
    // mode.
    EXPECT_EQ(lastArguments("kdialog"),
              (Arguments {"--getopenfilename", folder.string(), "*.png *.jpg|Images\n*.txt|Text", "--multiple",
                          "--separate-output", "--title", "Pick"}));

    stubs.add("kdialog", 0, "/src/out.diff\n");
    EXPECT_EQ(saveFileDialog(nullptr, {.initialDirectory = folder, .defaultFileName = "out.diff"}), "/src/out.diff");
    EXPECT_EQ(lastArguments("kdialog"), (Arguments {"--getsavefilename", (folder / "out.diff").string()}));
}

TEST_F(FileDialogsTest, NoChooserInstalledGivesNothing)
{
    // The stub folder holds no program here, and without an owner the calls simply return empty.
    EXPECT_TRUE(openFileDialog(nullptr, {.title = "Select repository folder"}).empty());
    EXPECT_TRUE(pickFolderDialog(nullptr, {}).empty());
    EXPECT_TRUE(saveFileDialog(nullptr, {}).empty());
}

namespace {

/** The file choosers over a window of a running (offscreen) application. */
class FileDialogsOverAWindowTest : public FileDialogsTest {
protected:
    // The application is declared before the window, so it exists when the window is built and
    // outlives it.
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window owner { glimra::ui::Rect { 0, 0, 400, 300 }, "owner" };
};

} // namespace

TEST_F(FileDialogsOverAWindowTest, TheLoopKeepsTurningOverADisabledOwnerUntilTheChooserAnswers)
{
    stubs.add("zenity", 0, "/picked\n", true); // waits until released
    std::vector<std::string> seen;
    // Runs only if the UI loop turns while the chooser is open.
    app.post([&] {
        // The stub answers only after this release, so the dialog call can't return unless the
        // posted work runs during it.
        seen.push_back(owner.isEnabled() ? "owner enabled" : "owner disabled");
        stubs.release("zenity");
    });
    EXPECT_EQ(pickFolderDialog(&owner, {}), (Paths {"/picked"}));
    EXPECT_EQ(seen, (std::vector<std::string> {"owner disabled"}));
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(FileDialogsOverAWindowTest, QuittingEndsAnOpenChooserAndReturnsAtOnce)
{
    stubs.add("zenity", 0, "/picked\n", true); // waits for a release this test never gives
    pid_t chooser = -1;
    app.post([&] {
        // Waits until the stub is really running, so that quitting meets an open chooser and its
        // pid is known for the checks below.
        chooser = stubs.waitForWaitingRun("zenity");
        app.quit(); // as closing the main window does
    });
    // Returns without the chooser's answer: the window is not held until the chooser closes.
    EXPECT_TRUE(pickFolderDialog(&owner, {}).empty());
    EXPECT_TRUE(owner.isEnabled());
    // Stops here if the posted work never ran, since -1 is no process to watch.
    ASSERT_GT(chooser, 0);
    EXPECT_TRUE(vantor::testing::processEnds(chooser)) << "the chooser was ended with the window";
    EXPECT_TRUE(stubs.runs("zenity").empty()) << "ended, not answered";
}

TEST_F(FileDialogsOverAWindowTest, TheOwnerHasTheKeyboardAgainWhenTheChooserCloses)
{
    owner.setVisible(true);
    auto& platform = app.offscreen();
    stubs.add("zenity", 0, "/picked\n", true);
    app.post([&] {
        // Dropping the focus first means the final check passes only if the dialog call gives it
        // back.
        platform.setInputFocus(nullptr); // the chooser's window took the keyboard
        stubs.release("zenity");
    });
    EXPECT_EQ(openFileDialog(&owner, {}), (Paths {"/picked"}));
    EXPECT_EQ(platform.inputFocus(), &glimra::ui::offscreen::OffscreenApplication::windowOf(owner));
}

TEST_F(FileDialogsOverAWindowTest, AMissingChooserIsToldInAMessageBox)
{
    std::string told;
    app.post([&] {
        // The box is the newest window, hence the last in the list. Closing it lets the dialog
        // call return.
        glimra::ui::Window* box = app.windows().back();
        told = box->title();
        glimra::ui::offscreen::OffscreenApplication::windowOf(*box).requestClose();
    });
    EXPECT_TRUE(openFileDialog(&owner, {}).empty()); // PATH holds no chooser
    EXPECT_EQ(told, "Cannot Choose a File");
    EXPECT_TRUE(openFileDialog(nullptr, {}).empty()) << "without an owner there is no box to show";
}

TEST_F(FileDialogsOverAWindowTest, AChooserThatLeavesAChildHoldingItsOutputStillAnswers)
{
    const auto childPid = sandbox.path("chooser-child.pid");
    // The background shell inherits the chooser's stdout and writes its own pid, which exec keeps
    // for the sleep. The loop holds the chooser until that pid is on file, so the child surely
    // exists when the chooser exits. Commands have absolute paths because PATH names only the stub
    // folder.
    vantor::testing::writeScript(stubs.folder(), "zenity",
                                 "echo /picked\n"
                                 "/bin/sh -c 'echo $$ > \"$0\"; exec /bin/sleep 600' '" + childPid.string() + "' &\n"
                                 "while [ ! -s '" + childPid.string() + "' ]; do /bin/sleep 0.01; done\n"
                                 "exit 0\n");
    // A chooser that never answers fails the test instead of holding the run (offscreen timers run on idle, not in time).
    std::promise<void> answered;
    // The future moves into the thread while the promise stays with the test. After 30 seconds
    // without an answer, quitting ends the dialog, and the path check fails.
    std::thread watchdog([&, answer = answered.get_future()] {
        if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            app.post([&] { app.quit(); });
    });

    EXPECT_EQ(pickFolderDialog(&owner, {}), (Paths {"/picked"}));
    // Must come before the join, which would otherwise last until the watchdog's 30 seconds have
    // passed.
    answered.set_value();
    watchdog.join();
    EXPECT_TRUE(owner.isEnabled());
    pid_t child = -1;
    std::ifstream(childPid) >> child;
    ASSERT_GT(child, 0);
    const bool ended = vantor::testing::processEnds(child);
    // Keeps a failed test from leaving the ten-minute sleep running.
    if (!ended)
        ::kill(child, SIGKILL);
    EXPECT_TRUE(ended) << "what the chooser left behind ends with its answer";
}
