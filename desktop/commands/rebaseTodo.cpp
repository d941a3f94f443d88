#include "desktop/commands/rebaseTodo.h"

#include "common/textHelpers.h"

#include <algorithm>

namespace vantor::desktop {

std::string rebaseMessageMarker(std::size_t n)
{
    return "@@VANTOR_MSGFILE_" + std::to_string(n) + "@@";
}

void appendRewordExec(RebaseTodoScript& script, std::optional<std::size_t>& pending)
{
    if (!pending)
        return;
    script.todo += rebaseRewordExecPrefix;
    script.todo += rebaseMessageMarker(*pending);
    script.todo += '\n';
    // Cleared so that the next call does not write the same exec line again.
    pending.reset();
}

static std::string_view todoWord(RebaseAction action)
{
    if (action == RebaseAction::drop)
        return "drop";
    if (isSquashOrFixup(action))
        return rebaseActionWord(action);
    return rebaseStopWord(action); // a reword is picked; its exec line changes the message
}

bool isFullObjectId(std::string_view id, std::size_t digits)
{
    return id.size() == digits && std::ranges::all_of(id, isHexDigit);
}

std::expected<RebaseTodoScript, std::string> buildRebaseTodo(const RebasePlan& plan, std::size_t idDigits)
{
    for (std::size_t n = 0; n < plan.steps.size(); ++n) {
        if (!isFullObjectId(plan.steps[n].commitId, idDigits))
            return std::unexpected("Step " + std::to_string(n + 1) + " of the plan has no full commit id ("
                                   + std::to_string(idDigits) + " hexadecimal digits); nothing was changed");
    }
    RebaseTodoScript script;
    std::optional<std::size_t> pendingReword;
    // A reworded A, a fixup B and a pick C give: pick A, fixup B, exec for A, pick C.
    for (const RebasePlanStep& step : plan.steps) {
        // Squashes and fixups fold into the reworded commit first, so its exec line waits for them.
        if (!isSquashOrFixup(step.action))
            appendRewordExec(script, pendingReword);
        script.todo += todoWord(step.action);
        script.todo += ' ';
        script.todo += step.commitId;
        script.todo += '\n';
        if (isEditedReword(step.action, step.newMessage.has_value())) {
            // Taken before the push, so marker 0 belongs to messages[0].
            pendingReword = script.messages.size();
            script.messages.push_back(*step.newMessage);
        }
    }
    // No later step flushes a reword in the last group.
    appendRewordExec(script, pendingReword);
    return script;
}

} // namespace vantor::desktop
