#pragma once

#include "desktop/commands/gitRepoCommand.h"
#include "desktop/commands/sequencerAction.h"
#include "desktop/loader/repoSnapshot.h"

#include <memory>

namespace vantor::desktop {

/**
 * Continues, skips or aborts the operation git has in progress ("Rebase in
 * progress – continue"). Changes the work tree.
 *
 * A squash merge has no merge state of git's own: it is continued by
 * committing the prepared message and aborted by "reset --merge". Merges
 * cannot be skipped, and with nothing (or a bisect) in progress there is
 * nothing to act on: those are refused without running git. A rebase that
 * continues into the next edit stop is reported as stopped, not as done.
 * After every run the interactive rebase's message folder is tidied once no
 * rebase is left in progress.
 */
class GitRepoSequencerActionCommand final : public IGitRepoCommand {
public:
    GitRepoSequencerActionCommand(SequencerState state, SequencerAction action);

    std::string title() const override;
    std::string failureTitle() const override;
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    SequencerState m_state;
    SequencerAction m_action;
};

std::unique_ptr<IGitRepoCommand> makeGitRepoSequencerActionCommand(SequencerState state, SequencerAction action);

} // namespace vantor::desktop
