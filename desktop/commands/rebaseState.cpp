#include "desktop/commands/rebaseState.h"

#include "desktop/commands/rebaseFileText.h"
#include "desktop/commands/rebaseFolders.h"
#include "desktop/git/gitOutputParsers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <unordered_map>
#include <utility>

namespace vantor::desktop {

namespace {

bool isBlank(char c)
{
    // The cast is needed because isspace is undefined for negative values, which bytes of UTF-8
    // text can be where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

/** The first word of `text` after any leading white space; `text` is left after the word. */
std::string_view takeWord(std::string_view& text)
{
    // With no word left, both searches stop at the end, so the word and the remaining text are
    // empty.
    auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
    auto end = std::find_if(begin, text.end(), isBlank);
    std::string_view word(begin, end);
    text = std::string_view(end, text.end());
    return word;
}

/** The text of `name` in `stateDir`; empty when it is missing. Why it could not be read goes to `unreadable`. */
std::string readRebaseStateFile(const std::filesystem::path& stateDir, const std::string& name, std::string& unreadable)
{
    auto text = readRebaseFile(stateDir / name);
    if (text)
        return std::move(*text);
    // Only a missing file passes silently. Other failures are joined with "; ", so one string can
    // carry the reasons of several files.
    if (text.error().kind == RegularFileError::system && text.error().number == ENOENT)
        return {}; // git writes them as it goes: "done" only once a step is done
    unreadable += (unreadable.empty() ? "" : "; ") + rebaseFileErrorText(name, text.error());
    return {};
}

} // namespace

std::optional<RebaseAction> rebaseActionFromWord(std::string_view word)
{
    static const std::unordered_map<std::string_view, RebaseAction> actions = {
        {"pick", RebaseAction::pick},     {"p", RebaseAction::pick},
        {"reword", RebaseAction::reword}, {"r", RebaseAction::reword},
        {"edit", RebaseAction::edit},     {"e", RebaseAction::edit},
        {"squash", RebaseAction::squash}, {"s", RebaseAction::squash},
        {"fixup", RebaseAction::fixup},   {"f", RebaseAction::fixup},
        {"drop", RebaseAction::drop},     {"d", RebaseAction::drop},
    };
    // The match is exact and case-sensitive: "p" is found, "Pick" is not.
    auto found = actions.find(word);
    if (found == actions.end())
        return std::nullopt;
    return found->second;
}

// "f -C 1a2b3c4 Fix typo" gives fixup, id "1a2b3c4" and subject "Fix typo". Blank lines, comments,
// commands outside the table such as "exec", and a command with no id give no step.
std::optional<RebaseStateStep> parseRebaseTodoLine(std::string_view line)
{
    std::string_view rest = trimView(line);
    if (rest.empty() || rest.front() == '#')
        return std::nullopt;
    const auto action = rebaseActionFromWord(takeWord(rest));
    std::string_view commitId = takeWord(rest);
    // git writes "fixup -C <id>" (or "-c") for a fixup that takes the message of its commit.
    if (action == RebaseAction::fixup && (commitId == "-C" || commitId == "-c"))
        commitId = takeWord(rest);
    if (!action || commitId.empty())
        return std::nullopt;
    // Pending is only a starting value; parseRebaseTodoText() sets the status its caller asked
    // for.
    return RebaseStateStep{*action, std::string(commitId), std::string(trimView(rest)), RebaseStepStatus::pending};
}

// Steps are appended and those already in the list stay, which lets two files fill one list.
void parseRebaseTodoText(std::string_view text, RebaseStepStatus status, std::vector<RebaseStateStep>& steps)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        // On a last line without a newline, end is npos: substr takes all that is left, and the
        // text is then emptied to end the loop.
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (auto step = parseRebaseTodoLine(line)) {
            step->status = status;
            steps.push_back(std::move(*step));
        }
    }
}

RebaseState readRebaseState(const std::filesystem::path& repository)
{
    const std::filesystem::path stateDir = resolveGitDir(repository) / "rebase-merge";
    std::error_code error;
    // A folder that cannot be examined is treated like a missing one: the caller gets a default
    // state.
    if (!std::filesystem::exists(stateDir, error) || error)
        return {};

    RebaseState state;
    state.inProgress = true;
    state.stoppedSha = std::string(trimView(readRebaseStateFile(stateDir, "stopped-sha", state.unreadable)));
    parseRebaseTodoText(readRebaseStateFile(stateDir, "done", state.unreadable), RebaseStepStatus::done, state.steps);
    parseRebaseTodoText(readRebaseStateFile(stateDir, "git-rebase-todo", state.unreadable), RebaseStepStatus::pending,
                        state.steps);

    if (!state.stoppedSha.empty()) {
        // git abbreviates ids in "done" but writes the full id to "stopped-sha".
        for (RebaseStateStep& step : state.steps) {
            // An id "1a2b3c4" in "done" matches a stopped id that begins with it. An empty id
            // would match any commit, but the parser lets none through. Pending steps are left as
            // they are.
            if (step.status == RebaseStepStatus::done && state.stoppedSha.starts_with(step.commitId))
                step.status = RebaseStepStatus::stopped;
        }
    }
    return state;
}

// Counts done and stopped steps alike: two done, one stopped and four pending give 3. In a list
// from readRebaseState() that is also the index of the first pending step.
std::int32_t countKeptRebaseSteps(const RebaseState& state)
{
    return static_cast<std::int32_t>(std::ranges::count_if(
        state.steps, [](const RebaseStateStep& step) { return step.status != RebaseStepStatus::pending; }));
}

} // namespace vantor::desktop
