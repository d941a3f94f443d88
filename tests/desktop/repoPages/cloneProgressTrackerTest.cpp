/*
 * Feeds git's clone output line by line to a CloneProgressTracker and checks which lines yield a
 * new overall percentage. A table of steps is played in order against one tracker, since each
 * answer depends on the highest value reported and the submodules counted so far. Without
 * submodules the clone fills 0 to 100; with them expected, the main repository takes the first
 * half and the submodules share the second.
 */
#include "desktop/repoPages/cloneProgressTracker.h"

#include <gtest/gtest.h>

using vantor::desktop::CloneProgressTracker;

namespace {

struct Step {
    std::string_view line;
    std::optional<int> reported; // what onLine hands to the task list, if anything
};

// Steps share the tracker's state, so reordering or dropping one changes what later ones report.
void play(CloneProgressTracker& tracker, std::initializer_list<Step> steps)
{
    for (const auto& step : steps) {
        // Names the git line in a failure, as every step fails at the same source line.
        SCOPED_TRACE(step.line);
        EXPECT_EQ(tracker.onLine(step.line), step.reported);
    }
}

} // namespace

// Receiving fills 0 to 70, resolving 70 to 90 and updating 90 to 100, so resolving at 50% gives 70
// + 10 = 80.
TEST(CloneProgressTracker, MainRepositoryPhases)
{
    CloneProgressTracker tracker(false);
    play(tracker, {
        { "remote: Counting objects: 100% (12/12), done.", std::nullopt }, // the remote's phases carry no phrase we read
        { "remote: Compressing objects: 50% (3/6)", std::nullopt },
        { "Receiving objects:   0% (0/12)", std::nullopt },                // not above the start value
        { "Receiving objects:  50% (6/12)", 35 },
        { "Receiving objects:  50% (6/12), 1.2 MiB | 2 MiB/s", std::nullopt }, // equal: not repeated
        { "Receiving objects: 100% (12/12), done.", 70 },
        { "Resolving deltas:  50% (2/4)", 80 },
        { "Receiving objects:  99% (11/12)", std::nullopt },               // never backwards
        { "Resolving deltas: 100% (4/4), done.", 90 },
        { "Updating files: 100% (9/9), done.", 100 },
    });
    EXPECT_EQ(tracker.lastPercent(), 100);
}

// The main phases are halved on expectation alone, so with nothing registered the bar ends at 50.
TEST(CloneProgressTracker, SubmodulesExpectedButNoneRegistered)
{
    CloneProgressTracker tracker(true);
    play(tracker, {
        { "Receiving objects: 100% (12/12), done.", 35 },
        { "Resolving deltas: 100% (4/4), done.", 45 },
        { "Updating files: 100% (9/9), done.", 50 },
    });
}

// Two submodules get 25 points each: receiving ends at 50 + 17.5, cut to 67, and updating at 74,
// just under the slice's end at 75. A "checked out" line moves on to the next slice.
TEST(CloneProgressTracker, EachSubmoduleFillsItsShare)
{
    CloneProgressTracker tracker(true);
    play(tracker, {
        { "Receiving objects: 100% (12/12), done.", 35 },
        { "Updating files: 100% (9/9), done.", 50 },
        { "Submodule 'a' (file:///x/a) registered for path 'a'", std::nullopt },
        { "Submodule 'b' (file:///x/b) registered for path 'b'", std::nullopt },
        { "Cloning into '/w/a'...", std::nullopt },
        { "Receiving objects: 100% (3/3), done.", 67 },
        { "Resolving deltas: 100% (1/1), done.", 72 },
        { "Updating files: 100% (2/2)", 74 },
        { "Submodule path 'a': checked out 'abc123' Receiving objects: 100%", std::nullopt }, // counted, never reported
        { "Receiving objects: 100% (3/3), done.", 92 },
        { "Resolving deltas: 100% (1/1), done.", 97 },
        { "Updating files: 100% (2/2)", 99 },
        { "Submodule path 'b': checked out 'def456'", std::nullopt },
        // Everything counted: later phase lines land above 100, which the task list clamps.
        { "Updating files: 100% (2/2)", 124 },
    });
}

TEST(CloneProgressTracker, SlicesOfThreeSubmodules)
{
    CloneProgressTracker tracker(true);
    // Registrations count per line, even for the same name, giving slices of 50 / 3 that start at
    // 50, 66 and 83.
    for (int i = 0; i < 3; ++i)
        tracker.onLine("Submodule 'x' (u) registered for path 'x'");
    EXPECT_EQ(tracker.submoduleProgress("Receiving objects: 0% (0/1)"), 50);
    tracker.onLine("Submodule path 'x': checked out 'a'");
    EXPECT_EQ(tracker.submoduleProgress("Receiving objects: 0% (0/1)"), 66);
    tracker.onLine("Submodule path 'x': checked out 'b'");
    EXPECT_EQ(tracker.submoduleProgress("Receiving objects: 0% (0/1)"), 83);
    EXPECT_EQ(tracker.mainProgress("no percentage here"), std::nullopt);
    // A percentage alone is not enough; the phase must be a known one.
    EXPECT_EQ(tracker.mainProgress("Checking connectivity: 50%"), std::nullopt);
}
