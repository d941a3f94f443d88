#pragma once

// How a benchmark states a figure held to a goal: whether it met it, and the
// load average beside it, since a busy machine moves every figure.

#include <fstream>
#include <string>

namespace vantor::bench {

/** The load average over one, five and fifteen minutes: "load 1.62 1.80 2.01". */
inline std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return "load " + one + " " + five + " " + fifteen;
}

/** "ok" or "MISSED", the goal and the load average: the label of a benchmark held to `goal`. */
inline std::string verdict(bool met, const std::string& goal)
{
    return std::string(met ? "ok" : "MISSED") + " goal: " + goal + "; " + loadAverage();
}

} // namespace vantor::bench
