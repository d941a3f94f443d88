#pragma once

// What a benchmark's child process, a client started anew, tells its parent of
// its UI slices: one line on its standard output, written and read here so
// that no figure the child measured is left behind on the way.

#include "bench/threadCpuTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantor::bench {

struct FreshProcessSlices {
    double firstRowsCpuMs = 0; // the longest slice up to and including the frame that first painted real rows
    double longestWallMs = 0;
    SliceSystemTime system;    // its longestCpuMs is the longest slice's CPU time

    static constexpr std::string_view prefix = "slices: ";

    std::string toLine() const
    {
        char figures[64];
        std::snprintf(figures, sizeof figures, "%.3f %.3f ", firstRowsCpuMs, longestWallMs);
        return std::string(prefix) + figures + system.toText() + '\n';
    }

    /** The last line toLine() wrote into `output`; nothing where there is none whole. */
    static std::optional<FreshProcessSlices> fromOutput(const std::string& output)
    {
        const auto at = output.rfind(prefix);
        if (at == std::string::npos)
            return std::nullopt;
        FreshProcessSlices read;
        int taken = 0;
        const char* figures = output.c_str() + at + prefix.size();
        if (std::sscanf(figures, "%lf %lf %n", &read.firstRowsCpuMs, &read.longestWallMs, &taken) != 2 || taken == 0)
            return std::nullopt;
        const auto system = SliceSystemTime::fromText(figures + taken);
        if (!system)
            return std::nullopt;
        read.system = *system;
        return read;
    }
};

} // namespace vantor::bench
