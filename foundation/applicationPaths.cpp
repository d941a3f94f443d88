/*
 * Finds the home, data and executable paths from the environment, the password database and /proc,
 * and checks or narrows the data folder's rights. The lookups try one source after another, an
 * empty path or null meaning that the next one has its turn.
 */
#include "foundation/applicationPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace vantor {

namespace {

// Treats a variable set to nothing like one that is unset. The pointer leads into the environment
// itself, so callers copy the text at once.
const char* nonEmptyEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::filesystem::path homeFromPasswordDatabase()
{
    // sysconf gives -1 when the system names no size; 4096 is then the start, and the buffer
    // doubles while the call answers ERANGE.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    passwd entry {};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // No entry for the user leaves `found` null. The folder's text lies in `buffer`, so the
    // returned path must be a copy made before the buffer goes.
    if (!found || !found->pw_dir || !*found->pw_dir)
        return {};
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

void requireUsableDataDirectory(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return; // the settings store makes it
    if (!std::filesystem::is_directory(folder, error))
        throw std::filesystem::filesystem_error("the data folder is not a folder", folder,
                                                std::make_error_code(std::errc::not_a_directory));
    if (isReadOnly(folder))
        throw std::filesystem::filesystem_error("the data folder is read-only", folder,
                                                std::make_error_code(std::errc::permission_denied));
}

void makeDataDirectoryPrivate(const std::filesystem::path& folder)
{
    // Older versions made it 0755. Only the others' rights go.
    std::error_code error;
    // Removing bits leaves the owner's as they are: 0755 becomes 0700, and 0500 stays 0500.
    std::filesystem::permissions(folder, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
                                 std::filesystem::perm_options::remove, error);
}

bool isReadOnly(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    // The mode is asked first because access() lets root write even a 0444 file. access() then
    // adds what the owner's bit does not show, such as a read-only file system or a file of
    // another user.
    return (status.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::filesystem::path homeDirectory()
{
    if (const char* home = nonEmptyEnvironment("HOME"))
        return home;
    return homeFromPasswordDatabase();
}

} // namespace vantor
