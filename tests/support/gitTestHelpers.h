#pragma once

// Helpers shared by the git process tests: fake git scripts (writeScript) and
// watching processes end (processEnds) come from process.h.

#include "tests/support/process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantor::testing {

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

} // namespace vantor::testing
