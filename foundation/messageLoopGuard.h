#pragma once

#include <functional>
#include <iosfwd>

namespace vantor {

/**
 * Runs the message loop so that an exception escaping it is never lost: it is
 * logged at error level (while logging is up) and written to `errors` as
 * "Error: " and its text. Returns the loop's exit code, or 1 after an exception.
 */
int runMessageLoopGuarded(const std::function<int()>& loop, std::ostream& errors);

} // namespace vantor
