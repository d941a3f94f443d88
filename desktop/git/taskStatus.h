/*
 * A task is running or has one of three outcomes.
 */
#pragma once

namespace vantor::desktop {

enum class TaskStatus : int {
    running = 0,
    succeeded = 1,
    warning = 2,
    failed = 3,
};

} // namespace vantor::desktop
