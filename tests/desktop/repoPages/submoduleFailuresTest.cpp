/*
 * Replays the output of recursive clones through SubmoduleFailures and checks the summary it
 * builds. Order matters: git gives the reason in one fatal line and names the submodule only in a
 * later one, so the lines are fed one by one as printed. After the last line the object is asked
 * whether submodules were reached at all, whether one failed, and for the message.
 */
#include "desktop/repoPages/submoduleFailures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantor::desktop::SubmoduleFailures;

// The lines are those of "git clone --recurse-submodules" (git 2.39, LC_ALL=C)
// into /work/clone.
TEST(SubmoduleFailures, NamesEachFailedSubmoduleOnceWithWhatWentWrong)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // True as soon as a line speaks of a submodule, be it a registration or a failure: the
        // case of a broken .gitmodules has no "registered for path" line and still counts as
        // reached.
        bool reached;
        // Failures stand in the order they came, joined by "; ". Empty means that no submodule
        // failed, which also holds when the main clone itself did.
        std::string message;
    };
    // In the case of two submodules, "repository '/gone.git' does not exist" is held until the
    // line with '/work/clone/a' comes, and gives "submodule 'a' failed: repository '/gone.git'
    // does not exist"; the next reason then goes to 'b'. Where no reason came before, as for
    // '/elsewhere/x', the naming line itself serves as the reason.
    const Case cases[] = {
        { "the main clone failed: no submodule was reached",
          { "Cloning into '/work/clone'...", "fatal: repository '/gone.git' does not exist" }, false, "" },
        { "every submodule came", { "Submodule 'lib' (/lib.git) registered for path 'lib'", "Cloning into '/work/clone/lib'...", "done." },
          true, "" },
        { "a missing repository, tried twice; the closing line only repeats the failure",
          { "Submodule 'lib' (/gone.git) registered for path 'lib'",
            "Submodule 'good' (/lib.git) registered for path 'vendor/good'",
            "fatal: repository '/gone.git' does not exist",
            "fatal: clone of '/gone.git' into submodule path '/work/clone/lib' failed",
            "Failed to clone 'lib'. Retry scheduled",
            "Cloning into '/work/clone/vendor/good'...",
            "done.",
            "fatal: repository '/gone.git' does not exist",
            "fatal: clone of '/gone.git' into submodule path '/work/clone/lib' failed",
            "Failed to clone 'lib' a second time, aborting" },
          true, "submodule 'lib' failed: repository '/gone.git' does not exist" },
        { "the first error line says why; the later ones say only that it failed",
          { "Submodule 'lib' (file:///gone.git) registered for path 'lib'",
            "fatal: '/gone.git' does not appear to be a git repository",
            "fatal: Could not read from remote repository.",
            "fatal: clone of 'file:///gone.git' into submodule path '/work/clone/lib' failed" },
          true, "submodule 'lib' failed: '/gone.git' does not appear to be a git repository" },
        { "two submodules, each with its own reason",
          { "fatal: repository '/gone.git' does not exist",
            "fatal: clone of '/gone.git' into submodule path '/work/clone/a' failed",
            "fatal: transport 'file' not allowed",
            "fatal: clone of '/b.git' into submodule path '/work/clone/b' failed" },
          true, "submodule 'a' failed: repository '/gone.git' does not exist; submodule 'b' failed: transport 'file' not allowed" },
        { "a failure that names its submodule itself",
          { "Submodule 'sub' (/sub.git) registered for path 'sub'",
            "fatal: git upload-pack: not our ref c173de2a",
            "fatal: Fetched in submodule path 'sub', but it did not contain c173de2a. Direct fetching of that commit failed." },
          true, "submodule 'sub' failed: Fetched in submodule path 'sub', but it did not contain c173de2a. Direct fetching of that commit failed." },
        { "a broken .gitmodules",
          { "fatal: No url found for submodule path 'sub2' in .gitmodules" },
          true, "submodule 'sub2' failed: No url found for submodule path 'sub2' in .gitmodules" },
        { "a submodule path outside the clone is shown as git gave it",
          { "fatal: clone of '/x.git' into submodule path '/elsewhere/x' failed" }, true,
          "submodule '/elsewhere/x' failed: clone of '/x.git' into submodule path '/elsewhere/x' failed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clone's folder is what gets cut from absolute paths, so '/work/clone/lib' is shown
        // as 'lib'. A new object for each case keeps failures from carrying over.
        SubmoduleFailures failures("/work/clone");
        for (const std::string& line : c.lines)
            failures.onLine(line);
        EXPECT_EQ(failures.submodulesReached(), c.reached);
        // Derived from the expected message, so that any() and message() have to agree: a failure
        // always has words.
        EXPECT_EQ(failures.any(), !c.message.empty());
        EXPECT_EQ(failures.message(), c.message);
    }
}
