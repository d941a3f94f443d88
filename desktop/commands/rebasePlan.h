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

/** How many steps of a plan have each action, and whether they left their first order. */
struct RebasePlanCounts {
    std::int32_t pick = 0;
    std::int32_t reword = 0;
    std::int32_t edit = 0;
    std::int32_t squash = 0;
    std::int32_t fixup = 0;
    std::int32_t drop = 0;
    bool reordered = false;
};

/** The user's plan of an interactive rebase: a plain value, copied and moved freely. */
struct RebasePlan {
    std::string onto;                  // the revision the steps are replayed onto
    std::vector<RebasePlanStep> steps; // todo order: the first step is replayed first

    /**
     * Takes the step at `from` out and inserts it so that it stands at `to`;
     * the others keep their order. Indexes out of range and from == to do nothing.
     */
    void moveStep(std::size_t from, std::size_t to);

    /**
     * Why git could not run the plan, in words for the user; nothing when it can.
     * The one refusal: a squash or fixup with no kept commit before it.
     */
    std::optional<std::string> validate() const;

    /** Running the plan would change nothing: every step a pick without a message, in first order. */
    bool isUnchanged() const;

    /** Steps with codes outside the known actions are counted nowhere. */
    RebasePlanCounts counts() const;
};

/** "pick", "reword", "edit", "squash", "fixup" or "drop"; any other code reads "pick". */
std::string_view rebaseActionWord(RebaseAction action);

/** The word that makes git stop where the action needs it: "edit" for edit, "pick" for the rest. */
std::string_view rebaseStopWord(RebaseAction action);

bool isSquashOrFixup(RebaseAction action);

/** A reword whose message the user changed: only those get a message file. */
bool isEditedReword(RebaseAction action, bool hasNewMessage);

} // namespace vantor::desktop
