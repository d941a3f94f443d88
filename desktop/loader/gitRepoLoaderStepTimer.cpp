/*
 * Reads the steady clock at construction and again at destruction, so a change of the system time
 * cannot distort the logged duration.
 */
#include "desktop/loader/gitRepoLoaderStepTimer.h"

#include "glimra/common/logging.h"

#include <chrono>

namespace vantor::desktop {

namespace {

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

StepTimer::StepTimer(const std::filesystem::path& repo, std::string_view label)
    : m_repo(repo.string())
    , m_label(label)
    , m_start(steadyNanoseconds())
{
}

StepTimer::~StepTimer()
{
    // Integer division drops the fraction: 1999999 ns logs as 1ms, and a step under a millisecond
    // as 0ms.
    std::int64_t milliseconds = (steadyNanoseconds() - m_start) / 1000000;
    glimra::logDebug() << "gitRepoLoader: " << m_repo << ": " << m_label << ' ' << milliseconds << "ms";
}

} // namespace vantor::desktop
