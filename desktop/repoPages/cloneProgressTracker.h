#pragma once

#include <optional>
#include <string_view>

namespace vantor::desktop {

/**
 * Turns the progress lines of "git clone --progress" into one percentage that
 * only grows, for the clone's entry in the task list.
 *
 * Without submodules the main repository fills 0..100: receiving objects
 * 0..70, resolving deltas 70..90, updating files 90..100. With submodules it
 * fills 0..50, and each submodule (counted by git's "registered for path" and
 * ": checked out" lines) fills its equal share of 50..100 in the same phases.
 *
 * Plain data: the caller serialises calls.
 */
class CloneProgressTracker {
public:
    explicit CloneProgressTracker(bool submodulesExpected);

    /** A new, higher percentage to show for this line, or nothing. May exceed 100 (clamp when shown). */
    std::optional<int> onLine(std::string_view line);

    /** The percentage this line stands for in the main repository's range. */
    std::optional<int> mainProgress(std::string_view line) const;
    /** The percentage this line stands for in the current submodule's slice. */
    std::optional<int> submoduleProgress(std::string_view line) const;

    int lastPercent() const { return m_lastPercent; }

private:
    bool m_submodulesExpected;
    int m_submoduleCount = 0;
    int m_checkedOutCount = 0;
    int m_lastPercent = 0;
};

} // namespace vantor::desktop
