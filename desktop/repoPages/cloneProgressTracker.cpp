/*
 * Maps each progress line to a phase and a percentage, and passes a value on only when it exceeds
 * the last one reported. Lines that register or finish a submodule change the counters and report
 * nothing. From the first registered submodule on, percentages are computed within the current
 * submodule's slice instead of the main range.
 */
#include "desktop/repoPages/cloneProgressTracker.h"

#include "desktop/git/gitOutputParsers.h"

namespace vantor::desktop {

namespace {

enum class Phase { receiving, resolving, updating };

std::optional<Phase> phaseOf(std::string_view line)
{
    if (line.find("Receiving objects") != std::string_view::npos)
        return Phase::receiving;
    if (line.find("Resolving deltas") != std::string_view::npos)
        return Phase::resolving;
    if (line.find("Updating files") != std::string_view::npos)
        return Phase::updating;
    return std::nullopt;
}

} // namespace

CloneProgressTracker::CloneProgressTracker(bool submodulesExpected)
    : m_submodulesExpected(submodulesExpected)
{
}

std::optional<int> CloneProgressTracker::onLine(std::string_view line)
{
    if (line.find("registered for path") != std::string_view::npos) {
        ++m_submoduleCount;
        return std::nullopt;
    }
    // The bound keeps the finished count from passing the registered one.
    if (m_submoduleCount > 0 && m_checkedOutCount < m_submoduleCount && line.find(": checked out") != std::string_view::npos) {
        ++m_checkedOutCount;
        return std::nullopt;
    }
    const auto percent = m_submoduleCount > 0 ? submoduleProgress(line) : mainProgress(line);
    // A submodule registered late shrinks the slices: with one finished, going from one to two
    // registered moves the slice's start from 100 back to 75. Such lower values are dropped here.
    if (!percent || *percent <= m_lastPercent)
        return std::nullopt;
    m_lastPercent = *percent;
    return percent;
}

std::optional<int> CloneProgressTracker::mainProgress(std::string_view line) const
{
    const auto p = parsePercent(line);
    const auto phase = phaseOf(line);
    if (!p || !phase)
        return std::nullopt;
    switch (*phase) {
    case Phase::receiving:
        return m_submodulesExpected ? 35 * *p / 100 : 70 * *p / 100;
    case Phase::resolving:
        return m_submodulesExpected ? 35 + *p / 10 : 70 + *p / 5;
    case Phase::updating:
        return m_submodulesExpected ? 45 + *p / 20 : 90 + *p / 10;
    }
    return std::nullopt;
}

std::optional<int> CloneProgressTracker::submoduleProgress(std::string_view line) const
{
    const auto p = parsePercent(line);
    const auto phase = phaseOf(line);
    if (!p || !phase || m_submoduleCount <= 0)
        return std::nullopt;
    const int k = m_checkedOutCount;
    const int n = m_submoduleCount;
    // Both ends are rounded down from the same formula, so neighbouring slices meet without a gap:
    // three submodules get 0..16, 16..33 and 33..50, each added to 50.
    const int lo = 50 * k / n;
    const int hi = (50 * k + 50) / n;
    const int width = hi - lo;
    const int base = 50 + lo;
    switch (*phase) {
    case Phase::receiving:
        // The phases take 70, 20 and 10 percent of the slice. In the second of three, base is 66
        // and width 17, so receiving at 50% gives 66 + 5 = 71.
        return base + width * *p * 70 / 10000;
    case Phase::resolving:
        return base + width * 70 / 100 + width * *p / 500;
    case Phase::updating:
        return base + width * 90 / 100 + width * *p / 1000;
    }
    return std::nullopt;
}

} // namespace vantor::desktop
