#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * What an interactive rebase does with one commit. The codes are shared by
 * plans and by the state read back from git; other values are possible in a
 * plan (they come from outside) and read as pick.
 */
enum class RebaseAction : std::int32_t {
    pick = 0,
    reword = 1,
    edit = 2,
    squash = 3,
    fixup = 4,
    drop = 5,
};

/** One commit of a plan. */
struct RebasePlanStep {
    std::string commitId;                  // written to the todo exactly as held
    std::string subject;                   // first message line, for display only
    RebaseAction action = RebaseAction::pick;
    std::optional<std::string> newMessage; // a reword's replacement message, when the user set one
    std::size_t initialIndex = 0;          // position when the plan was built; travels with the step
};

/** The user's plan of an interactive rebase: a plain value, copied and moved freely. */
struct RebasePlan {
    std::string onto;                  // the revision the steps are replayed onto
    std::vector<RebasePlanStep> steps; // todo order: the first step is replayed first
};

/** "pick", "reword", "edit", "squash", "fixup" or "drop"; any other code reads "pick". */
std::string_view rebaseActionWord(RebaseAction action);

/** The word that makes git stop where the action needs it: "edit" for edit, "pick" for the rest. */
std::string_view rebaseStopWord(RebaseAction action);

bool isSquashOrFixup(RebaseAction action);

/** A reword whose message the user changed: only those get a message file. */
bool isEditedReword(RebaseAction action, bool hasNewMessage);

} // namespace vantor::desktop
