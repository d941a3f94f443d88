#pragma once

#include "desktop/commands/gitRepoCommand.h"
#include "desktop/commands/rebasePlan.h"

#include <memory>

namespace vantor::desktop {

/**
 * Runs an interactive rebase as the user planned it ("Rebase 3 commits onto
 * 0123456"). Git never opens an editor: the command writes the finished todo
 * list and the reworded messages into the message folder of the git directory
 * (rebaseMessageDir) and makes git's sequence editor a copy of that list.
 * Changes the work tree.
 *
 * Each reworded commit is amended by an exec line after its pick, guarded so
 * that it amends only the commit its own pick made: when that pick was
 * skipped after a conflict, the message is dropped instead of landing on the
 * commit before it.
 *
 * Results: 0 when the rebase completed; git's exit code and text when it
 * stopped at a conflict or failed; 1 with "Stopped at … for editing" when it
 * stopped at an edit (git itself exits with 0 there). The rebase state files
 * tell the caller where it stands. While a rebase is already in progress the
 * command refuses to start, as its message files may still be in use; it also
 * refuses, before anything is written, a plan whose steps do not all name a
 * full object id of the repository's hash (buildRebaseTodo), and then one
 * with an id that names no commit of the repository (asked of git in one run).
 */
class GitRepoInteractiveRebaseCommand final : public IGitRepoCommand {
public:
    explicit GitRepoInteractiveRebaseCommand(RebasePlan plan);

    std::string title() const override;
    std::string failureTitle() const override { return "Interactive rebase failed"; }
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    RebasePlan m_plan;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoInteractiveRebaseCommand(RebasePlan plan);

/** One single-quoted shell word: 'it'\''s' for it's. */
std::string shellQuote(std::string_view text);

} // namespace vantor::desktop
