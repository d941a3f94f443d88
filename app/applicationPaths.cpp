/*
 * Works out the program's own path and the user's home and data folders anew on each call, with a
 * chain of fallbacks from the environment down to the password database and the temporary folder.
 */
#include "app/applicationPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vantor {

namespace {

const char* nonEmptyEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::filesystem::path homeFromPasswordDatabase()
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    passwd entry {};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles, 4096 to 8192 and so on, until it
    // does. Another error, or a user without an entry, ends the loop with found null.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || !*found->pw_dir)
        return {};
    // pw_dir points into buffer: the returned path copies it before the buffer goes.
    return found->pw_dir;
}

} // namespace

std::filesystem::path executablePath()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path applicationDataDirectory()
{
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    if (const char* dataHome = nonEmptyEnvironment("XDG_DATA_HOME"); dataHome && *dataHome == '/')
        return std::filesystem::path(dataHome) / "vantor";
    if (auto home = homeDirectory(); !home.empty())
        return home / ".local" / "share" / "vantor";
    return std::filesystem::temp_directory_path() / "vantor";
}

std::filesystem::path homeDirectory()
{
    if (const char* home = nonEmptyEnvironment("HOME"))
        return home;
    return homeFromPasswordDatabase();
}

} // namespace vantor
