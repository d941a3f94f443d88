/*
 * Builds a folder path one component at a time, then checks the type and owner of the last
 * component and narrows its mode; ancestors that already exist keep theirs.
 */
#include "update/privateFolder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::update {
namespace {

std::string quoted(const std::filesystem::path& path)
{
    return '"' + path.string() + '"';
}

std::string systemReason()
{
    return std::strerror(errno);
}

} // namespace

std::expected<void, std::string> makePrivateFolder(const std::filesystem::path& folder)
{
    if (folder.empty())
        return std::unexpected("no download folder configured");
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        // EEXIST is the normal result for the upper part of a path: with /a already there, /a/b
        // passes over / and /a and creates only b.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected("cannot create download folder " + quoted(prefix) + ": " + systemReason());
    }
    struct stat status {};
    // lstat examines a link itself, where stat would report the folder it points to and pass the
    // type check.
    if (::lstat(folder.c_str(), &status) != 0)
        return std::unexpected("cannot create download folder " + quoted(folder) + ": " + systemReason());
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return std::unexpected("download folder " + quoted(folder) + " is not a folder of this user");
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return std::unexpected("cannot make download folder " + quoted(folder) + " private: " + systemReason());
    return {};
}

} // namespace vantor::update
