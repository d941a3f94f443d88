/*
 * Maps a pair of state and action to a git command line, runs it and reports the outcome. The
 * helpers at the top are pure lookups; gitWords combines them into either the words for git or a
 * refusal text, so execute decides before any process starts. After a run, a rebase that succeeded
 * is checked for a further stop, and the message folder is tidied last.
 */
#include "desktop/commands/gitRepoSequencerActionCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/commands/rebaseFolders.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

#include <string_view>
#include <variant>

namespace vantor::desktop {

namespace {

std::string_view stateLabel(SequencerState state)
{
    switch (state) {
    case SequencerState::none: return "";
    case SequencerState::merge: return "Merge in progress";
    case SequencerState::cherryPick: return "Cherry-pick in progress";
    case SequencerState::revert: return "Revert in progress";
    case SequencerState::rebase: return "Rebase in progress";
    case SequencerState::bisect: return "Bisect in progress";
    case SequencerState::squashMerge: return "Squash merge in progress";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new state is not handled.
    return "";
}

/** git's command for the state; empty where git has none to continue with. */
std::string_view stateVerb(SequencerState state)
{
    switch (state) {
    case SequencerState::merge:
    case SequencerState::squashMerge: return "merge";
    case SequencerState::cherryPick: return "cherry-pick";
    case SequencerState::revert: return "revert";
    case SequencerState::rebase: return "rebase";
    case SequencerState::none:
    case SequencerState::bisect: return "";
    }
    return "";
}

// The word serves both as git's option, once "--" is put before it, and as text in titles and log
// lines. Empty means an unknown action, which gitWords refuses.
std::string_view actionWord(SequencerAction action)
{
    switch (action) {
    case SequencerAction::continueOperation: return "continue";
    case SequencerAction::skip: return "skip";
    case SequencerAction::abort: return "abort";
    }
    return "";
}

bool isMerge(SequencerState state)
{
    return state == SequencerState::merge || state == SequencerState::squashMerge;
}

/** The words after "-C" and the repository, or why git is not run. */
std::variant<std::vector<std::string>, std::string> gitWords(SequencerState state, SequencerAction action)
{
    // The action is checked before the state, so an unknown action is reported as such even when
    // nothing is in progress.
    const std::string_view word = actionWord(action);
    if (word.empty())
        return "Unknown action " + std::to_string(static_cast<int>(action));
    if (stateVerb(state).empty())
        return state == SequencerState::bisect ? std::string("A bisect cannot be continued, skipped or aborted here")
                                               : std::string("No merge, cherry-pick, revert or rebase is in progress");
    if (action == SequencerAction::skip && isMerge(state))
        return std::string("A merge cannot be skipped: continue or abort it");
    // Must come before the commit below, which tests the state alone: an abort that fell through
    // would commit the squash merge. With skip refused above as well, only continue gets that far.
    if (state == SequencerState::squashMerge && action == SequencerAction::abort)
        return std::vector<std::string>{"reset", "--merge"};
    // git keeps no merge state for a squash merge, so "merge --continue" has nothing to
    // continue: commit with the message git prepared, cleaned of its conflict comments.
    if (state == SequencerState::squashMerge)
        return std::vector<std::string>{"commit", "--no-edit", "--cleanup=strip"};
    // For example, cherryPick with skip gives "cherry-pick --skip", and merge with abort gives
    // "merge --abort".
    return std::vector<std::string>{std::string(stateVerb(state)), "--" + std::string(word)};
}

} // namespace

GitRepoSequencerActionCommand::GitRepoSequencerActionCommand(SequencerState state, SequencerAction action)
    : m_state(state)
    , m_action(action)
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoSequencerActionCommand(SequencerState state, SequencerAction action)
{
    return std::make_unique<GitRepoSequencerActionCommand>(state, action);
}

std::string GitRepoSequencerActionCommand::title() const
{
    return std::string(stateLabel(m_state)) + " – " + std::string(actionWord(m_action));
}

std::string GitRepoSequencerActionCommand::failureTitle() const
{
    return "Git " + std::string(actionWord(m_action)) + " failed";
}

boost::asio::awaitable<GitCommandResult> GitRepoSequencerActionCommand::execute(std::filesystem::path repository,
                                                                               GitProcessRunner runner)
{
    auto words = gitWords(m_state, m_action);
    // A string in the variant is a refusal: it is logged first, then moved into the result, and
    // git is not run.
    if (auto* refusal = std::get_if<std::string>(&words)) {
        glimra::logWarning() << "GitRepoSequencerActionCommand: " << *refusal;
        co_return refusedResult(std::move(*refusal));
    }
    auto& gitArguments = std::get<std::vector<std::string>>(words);
    // Indexing the first two words is valid because each list from gitWords has at least two; only
    // the squash commit has a third.
    glimra::logInfo() << "GitRepoSequencerActionCommand: git " << gitArguments[0] << " " << gitArguments[1]
                      << (gitArguments.size() > 2 ? " " + gitArguments[2] : std::string()) << " in " << repository;

    std::vector<std::string> arguments{"-C", repository.string()};
    arguments.insert(arguments.end(), gitArguments.begin(), gitArguments.end());
    std::string errorText;
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoSequencerActionCommand: " << actionWord(m_action) << " failed (exit " << exitCode << ")";

    GitCommandResult result{exitCode, std::move(errorText), false};
    // git also exits with 0 when a rebase pauses at an edit stop, so success alone does not mean
    // finished. An abort is left out, as it ends the rebase.
    if (exitCode == 0 && m_state == SequencerState::rebase && m_action != SequencerAction::abort) {
        if (auto stop = rebaseStopResult(repository))
            result = std::move(*stop);
    }
    // Runs after failures too, but not after a refusal, which has returned earlier. It follows the
    // stop check, so that check sees the repository as git left it.
    cleanupRebaseMessageDir(repository);
    co_return result;
}

} // namespace vantor::desktop
