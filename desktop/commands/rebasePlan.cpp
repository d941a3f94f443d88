#include "desktop/commands/rebasePlan.h"

#include <algorithm>
#include <iterator>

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
    return "pick";
}

std::string_view rebaseStopWord(RebaseAction action)
{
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

void RebasePlan::moveStep(std::size_t from, std::size_t to)
{
    if (from >= steps.size() || to >= steps.size() || from == to)
        return;
    const auto first = steps.begin();
    if (from < to)
        std::rotate(first + std::ptrdiff_t(from), first + std::ptrdiff_t(from) + 1, first + std::ptrdiff_t(to) + 1);
    else
        std::rotate(first + std::ptrdiff_t(to), first + std::ptrdiff_t(from), first + std::ptrdiff_t(from) + 1);
}

std::optional<std::string> RebasePlan::validate() const
{
    bool hasCommitBefore = false;
    for (const RebasePlanStep& step : steps) {
        if (isSquashOrFixup(step.action)) {
            if (!hasCommitBefore)
                return "The first commit cannot be squashed or fixed up \u2014 there is nothing before it to combine into.";
        } else if (step.action != RebaseAction::drop) {
            hasCommitBefore = true;
        }
    }
    return std::nullopt;
}

namespace {

bool leftFirstOrder(const std::vector<RebasePlanStep>& steps)
{
    return std::adjacent_find(steps.begin(), steps.end(), [](const RebasePlanStep& a, const RebasePlanStep& b) {
        return b.initialIndex < a.initialIndex;
    }) != steps.end();
}

} // namespace

bool RebasePlan::isUnchanged() const
{
    const bool allPlainPicks = std::all_of(steps.begin(), steps.end(), [](const RebasePlanStep& step) {
        return step.action == RebaseAction::pick && !step.newMessage;
    });
    return allPlainPicks && !leftFirstOrder(steps);
}

RebasePlanCounts RebasePlan::counts() const
{
    RebasePlanCounts counts;
    for (const RebasePlanStep& step : steps) {
        switch (step.action) {
        case RebaseAction::pick: ++counts.pick; break;
        case RebaseAction::reword: ++counts.reword; break;
        case RebaseAction::edit: ++counts.edit; break;
        case RebaseAction::squash: ++counts.squash; break;
        case RebaseAction::fixup: ++counts.fixup; break;
        case RebaseAction::drop: ++counts.drop; break;
        }
    }
    counts.reordered = leftFirstOrder(steps);
    return counts;
}

} // namespace vantor::desktop
