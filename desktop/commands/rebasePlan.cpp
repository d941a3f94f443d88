#include "desktop/commands/rebasePlan.h"

namespace vantor::desktop {

std::string_view rebaseActionWord(RebaseAction action)
{
    switch (action) {
    case RebaseAction::pick: return "pick";
    case RebaseAction::reword: return "reword";
    case RebaseAction::edit: return "edit";
    case RebaseAction::squash: return "squash";
    case RebaseAction::fixup: return "fixup";
    case RebaseAction::drop: return "drop";
    }
    // A code outside the enum, such as 7, matches no case and ends up here.
    return "pick";
}

std::string_view rebaseStopWord(RebaseAction action)
{
    // Reword, squash, fixup and drop all give "pick" here, unlike in rebaseActionWord().
    return action == RebaseAction::edit ? "edit" : "pick";
}

bool isSquashOrFixup(RebaseAction action)
{
    return action == RebaseAction::squash || action == RebaseAction::fixup;
}

bool isEditedReword(RebaseAction action, bool hasNewMessage)
{
    return action == RebaseAction::reword && hasNewMessage;
}

} // namespace vantor::desktop
