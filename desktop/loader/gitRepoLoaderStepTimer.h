#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::desktop {

/**
 * Times one step of a repository load. The destructor writes the debug line
 * "gitRepoLoader: <repo>: <label> <ms>ms", so the step is logged on every way
 * out: a value, an error, an exception, or the destruction of a task that is
 * suspended inside the step. The time includes waiting for git.
 */
class StepTimer {
public:
    /** `label` must outlive the timer (the loads pass string literals). */
    StepTimer(const std::filesystem::path& repo, std::string_view label);
    ~StepTimer();

    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

private:
    std::string m_repo;
    std::string_view m_label;
    std::int64_t m_start; // steady clock, nanoseconds
};

} // namespace vantor::desktop
