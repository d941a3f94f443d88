#pragma once

#include "glimra/ui/flags.h"

#include <cstdint>

namespace glimra::ui {

/** What a drop may do with the dragged data; sets of actions are bit unions. */
enum class DropAction : std::int32_t {
    None = 0,
    Copy = 1,
    Move = 2,
    Link = 4,
};
GLIMRA_FLAG_OPERATORS(DropAction)

} // namespace glimra::ui
