#pragma once

#include <cstdint>
#include <string_view>

namespace vantor::desktop {

/** What to do with one stash entry. */
enum class StashAction : std::int32_t {
    apply = 0,
    pop = 1,
    drop = 2,
};

/** git's verb: "apply", "pop" or "drop"; the empty text for any other value. */
constexpr std::string_view stashActionName(StashAction action)
{
    switch (action) {
    case StashAction::apply: return "apply";
    case StashAction::pop: return "pop";
    case StashAction::drop: return "drop";
    }
    return {};
}

} // namespace vantor::desktop
