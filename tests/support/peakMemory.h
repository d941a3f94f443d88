#pragma once

// How far the process's resident memory rose at its peak during a step,
// whichever thread allocated: the kernel's high-water mark is set back to the
// present when the watch starts, so what earlier tests held does not count.
// The step's own work must be what the test runs; a bound, not a timing.

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>

namespace vantor::testing {

class PeakMemoryWatch {
public:
    /** Sets the high-water mark back to what is resident now; started() tells whether the kernel let it. */
    PeakMemoryWatch()
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5"; // resets the peak resident size
        clear.flush();
        m_start = statusKilobytes("VmRSS:");
        m_started = clear.good() && m_start.has_value();
    }

    bool started() const { return m_started; }

    /** Bytes by which the peak resident size has exceeded the start so far. */
    std::size_t growth() const
    {
        const std::optional<std::size_t> peak = statusKilobytes("VmHWM:");
        if (!peak || !m_start || *peak < *m_start)
            return 0;
        return (*peak - *m_start) * 1024;
    }

private:
    static std::optional<std::size_t> statusKilobytes(const std::string& field)
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(field))
                return std::stoull(line.substr(field.size()));
        }
        return std::nullopt;
    }

    std::optional<std::size_t> m_start;
    bool m_started = false;
};

} // namespace vantor::testing
