// What the task list shows for each command, and how each command may share
// a repository with others (its concurrency class).
#include "desktop/commands/gitRepoBranchFastForwardCommand.h"
#include "desktop/commands/gitRepoBranchFetchCommand.h"
#include "desktop/commands/gitRepoBranchPullCommand.h"
#include "desktop/commands/gitRepoBranchPushCommand.h"
#include "desktop/commands/gitRepoCheckoutCommand.h"
#include "desktop/commands/gitRepoCherryPickCommand.h"
#include "desktop/commands/gitRepoCommitCommand.h"
#include "desktop/commands/gitRepoCreateBranchCommand.h"
#include "desktop/commands/gitRepoDeleteBranchCommand.h"
#include "desktop/commands/gitRepoDeleteRemoteBranchCommand.h"
#include "desktop/commands/gitRepoDeleteTagCommand.h"
#include "desktop/commands/gitRepoFetchCommand.h"
#include "desktop/commands/gitRepoInteractiveRebaseCommand.h"
#include "desktop/commands/gitRepoIsBranchMergedCommand.h"
#include "desktop/commands/gitRepoMergeCommand.h"
#include "desktop/commands/gitRepoPullCommand.h"
#include "desktop/commands/gitRepoPushCommand.h"
#include "desktop/commands/gitRepoRemovePathsCommand.h"
#include "desktop/commands/gitRepoRenameBranchCommand.h"
#include "desktop/commands/gitRepoRevertPathsCommand.h"
#include "desktop/commands/gitRepoSequencerActionCommand.h"
#include "desktop/commands/gitRepoSetRemoteUrlCommand.h"
#include "desktop/commands/gitRepoStageFileCommand.h"
#include "desktop/commands/gitRepoStagePathsCommand.h"
#include "desktop/commands/gitRepoStashActionCommand.h"
#include "desktop/commands/gitRepoStashCommand.h"

#include <gtest/gtest.h>

using namespace vantor::desktop;

// Builds each command through its factory and asks it only for its texts and its class. No command
// is executed, so the branches, paths and ids in the rows need not exist. Texts are compared
// whole, so a changed word, dash or plural in a command must be changed here too.
TEST(CommandTitles, TitlesFailureTitlesAndClasses)
{
    // A row can be moved but not copied, because it owns its command. The plain array builds the
    // rows in place; a std::vector filled from the same braces would have to copy them and would
    // not compile.
    struct Case {
        std::unique_ptr<IGitRepoCommand> command;
        std::string title, failureTitle;
        // The rows expect 0 for the merge check, 1 for fetches, pushes and deleting a remote
        // branch, 2 for creating, renaming or deleting a local branch, deleting a tag and setting
        // a remote URL, and 3 for the others. A pull is 3 although a fetch is 1.
        int concurrency;
    };
    // As long as a full SHA-1 id in hex. The rebase row expects its first seven characters,
    // "aaaaaaa"; the stash row expects the stash's name and no id.
    const std::string id(40, 'a');
    // Several rows differ only to pin an edge. Counts take the singular for 1 alone, so an empty
    // selection reads "0 items". A single cherry-pick shows its id cut to seven characters,
    // "0123456789abcdef" as "0123456", while the shorter "abcde" stays whole; three picks show
    // only their number. The push of "local" to "main" is titled by its target, origin/main. The
    // remote URL rows expect the remote's name and nothing of the URL, which carries credentials.
    Case cases[] = {
        {makeGitRepoFetchCommand(), "Fetch", "Fetch failed", 1},
        {makeGitRepoPullCommand(), "Pull", "Pull failed", 3},
        {makeGitRepoPushCommand(), "Push", "Push failed", 1},
        {makeGitRepoBranchFetchCommand("origin", "main"), "Fetch origin/main", "Fetch failed", 1},
        {makeGitRepoBranchPullCommand("origin", "main"), "Pull origin/main", "Pull failed", 3},
        {makeGitRepoBranchPushCommand("origin", "local", "main"), "Push origin/main", "Push failed", 1},
        {makeGitRepoBranchFastForwardCommand("topic", "origin", "topic", false), "Fast forward topic", "Fast forward failed", 3},
        {makeGitRepoStashCommand("m"), "Stash changes", "git stash failed", 3},
        {makeGitRepoStashActionCommand(StashAction::pop, "stash@{3}", id), "Stash pop stash@{3}", "git stash pop failed", 3},
        {makeGitRepoStageFileCommand("src/a.c", "x"), "Stage src/a.c", "Failed to stage src/a.c", 3},
        {makeGitRepoStageFileRemovalCommand("src/a.c"), "Remove src/a.c", "Failed to remove src/a.c", 3},
        {makeGitRepoStagePathsCommand({"a"}), "Stage 1 item", "Failed to stage selection", 3},
        {makeGitRepoUnstagePathsCommand({"a", "b"}), "Unstage 2 items", "Failed to unstage selection", 3},
        {makeGitRepoStagePathsCommand({}), "Stage 0 items", "Failed to stage selection", 3},
        {makeGitRepoRevertPathsCommand({"a", "b", "c"}), "Revert 3 files", "Failed to revert selection", 3},
        {makeGitRepoRemovePathsCommand({"a"}), "Delete 1 file", "Failed to delete selection", 3},
        {makeGitRepoCommitCommand("m", false), "Commit", "Failed to commit", 3},
        {makeGitRepoCommitCommand("m", true), "Amend commit", "Failed to amend commit", 3},
        {makeGitRepoMergeCommand("feature", "main", {}), "Merge feature into main", "Merge failed", 3},
        {makeGitRepoCherryPickCommand({"0123456789abcdef"}), "Cherry-pick 0123456", "Cherry-pick failed", 3},
        {makeGitRepoCherryPickCommand({"abcde"}), "Cherry-pick abcde", "Cherry-pick failed", 3},
        {makeGitRepoCherryPickCommand({"a", "b", "c"}), "Cherry-pick 3 commits", "Cherry-pick failed", 3},
        {makeGitRepoInteractiveRebaseCommand(RebasePlan{id, {RebasePlanStep{}}}), "Rebase 1 commit onto aaaaaaa",
         "Interactive rebase failed", 3},
        {makeGitRepoSequencerActionCommand(SequencerState::rebase, SequencerAction::continueOperation),
         "Rebase in progress – continue", "Git continue failed", 3},
        {makeGitRepoSequencerActionCommand(SequencerState::squashMerge, SequencerAction::abort),
         "Squash merge in progress – abort", "Git abort failed", 3},
        {makeGitRepoCheckoutCommand("v1.0"), "Checkout v1.0", "Checkout failed", 3},
        {makeGitRepoCreateBranchCommand("main", "topic"), "Create branch topic", "Create branch failed", 2},
        {makeGitRepoRenameBranchCommand("a", "b"), "Rename a → b", "Rename failed", 2},
        {makeGitRepoDeleteBranchCommand("feature", true), "Delete branch feature", "Delete branch failed", 2},
        {makeGitRepoIsBranchMergedCommand("feature", std::make_shared<bool>()), "Check branch feature",
         "Failed to check branch merge status", 0},
        {makeGitRepoDeleteTagCommand("stable"), "Delete tag stable", "Delete tag failed", 2},
        {makeGitRepoDeleteRemoteBranchCommand("origin", "feature"), "Delete remote branch origin/feature",
         "Delete remote branch failed", 1},
        {makeGitRepoSetRemoteUrlCommand("origin", "https://secret@x", true), "Set push URL for origin", "Failed to set remote URL", 2},
        {makeGitRepoSetRemoteUrlCommand("origin", "https://secret@x", false), "Set URL for origin", "Failed to set remote URL", 2},
        // Right-to-left names isolated: "Rename A → B" never reads "Rename B → A".
        {makeGitRepoRenameBranchCommand("ישן", "חדש"), "Rename \u2068ישן\u2069 → \u2068חדש\u2069", "Rename failed", 2},
        {makeGitRepoStageFileCommand("מסמך 2.txt", "x"), "Stage \u2068מסמך 2.txt\u2069",
         "Failed to stage \u2068מסמך 2.txt\u2069", 3},
    };
    // By reference, since a row that owns its command cannot be copied.
    for (const Case& c : cases) {
        // Names the row by the title it expects, which no two rows share, so a failure points to
        // one row even when the command returns another title.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.command->title(), c.title);
        EXPECT_EQ(c.command->failureTitle(), c.failureTitle);
        // The three checks are EXPECTs, so a wrong title does not hide a wrong class in the same
        // row, and the later rows still run.
        EXPECT_EQ(c.command->concurrency(), c.concurrency);
    }
}
