#pragma once

#include "desktop/commands/rebasePlan.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

enum class RebaseStepStatus : std::int32_t {
    done = 0,
    stopped = 1, // a done step at which git stopped (edit or conflict)
    pending = 2,
};

/** One step line of git's interactive-rebase state. */
struct RebaseStateStep {
    RebaseAction action = RebaseAction::pick;
    std::string commitId; // as git wrote it, abbreviated or full
    std::string subject;  // the rest of the line, trimmed; may be empty
    RebaseStepStatus status = RebaseStepStatus::pending;
};

/** How far git's interactive rebase has come, read from its state folder. */
struct RebaseState {
    bool inProgress = false;              // "rebase-merge" exists in the git directory
    std::vector<RebaseStateStep> steps;   // done steps in file order, then pending ones
    std::string stoppedSha;               // trimmed "stopped-sha"; empty when git has not stopped
    std::string unreadable;               // the files that are there but could not be read, and why; "; " between
};

/**
 * Reads "rebase-merge" of the repository's git directory: "done", then
 * "git-rebase-todo", then marks as stopped every done step whose id begins
 * "stopped-sha". Reads files only, never runs git and never fails: missing
 * files read as empty, lines without a step are skipped. A file that is there
 * but cannot be read (no regular file, no access) reads as empty too, and is
 * named in `unreadable`. Never waits for a writer, but asks the file system:
 * not for the UI thread.
 */
RebaseState readRebaseState(const std::filesystem::path& repository);

/** The action of a todo word or its one-letter form ("pick", "p" …), exact case; nothing for any other word. */
std::optional<RebaseAction> rebaseActionFromWord(std::string_view word);

/**
 * One todo line as a pending step: "<word> <id> [subject]", with the "-C" or
 * "-c" that git may write between "fixup" and its id skipped. Comments, blank
 * lines, lines with a single word and words that name no step ("exec",
 * "break", "label" …) give nothing.
 */
std::optional<RebaseStateStep> parseRebaseTodoLine(std::string_view line);

/** Parses every LF-separated line of `text` and appends its steps with `status`. */
void parseRebaseTodoText(std::string_view text, RebaseStepStatus status, std::vector<RebaseStateStep>& steps);

/** The steps already applied: done and stopped ones. */
std::int32_t countKeptRebaseSteps(const RebaseState& state);

} // namespace vantor::desktop
