#pragma once

// Helpers shared by the git process tests: fake git scripts, and watching
// processes end.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace vantor::testing {

/** Writes an executable /bin/sh script `name` into `folder` (created) and returns its path. */
inline std::filesystem::path writeScript(const std::filesystem::path& folder, const std::string& name,
                                         const std::string& body)
{
    std::filesystem::create_directories(folder);
    auto path = folder / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

/** Splits a file of NUL-terminated entries (/proc/<pid>/environ, printf '%s\0'). */
inline std::vector<std::string> readNulSeparated(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> entries;
    std::string entry;
    while (std::getline(file, entry, '\0'))
        entries.push_back(entry);
    return entries;
}

/** True once `pid` no longer runs (gone, or a zombie left for init); waits up to `timeout`. */
inline bool processEnds(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace vantor::testing
