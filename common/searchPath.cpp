/*
 * Finds programs by name along PATH. The variable is split into its absolute folders, and the
 * search tries the name in each, in order, until a candidate passes the executable test. PATH is
 * read anew on each search, so a change to it takes effect at once.
 */
#include "common/searchPath.h"

#include <cstdlib>
#include <unistd.h>

namespace vantor {

std::vector<std::filesystem::path> searchPathFolders(std::string_view pathVariable)
{
    std::vector<std::filesystem::path> folders;
    for (;;) {
        const auto separator = pathVariable.find(':');
        // Without a further ':' the count is npos and the piece is all that is left, so the last
        // entry is kept too: "/usr/bin::bin:/bin" gives /usr/bin and /bin.
        const auto piece = pathVariable.substr(0, separator);
        if (!piece.empty() && piece.front() == '/')
            folders.emplace_back(piece);
        if (separator == std::string_view::npos)
            break;
        pathVariable.remove_prefix(separator + 1);
    }
    return folders;
}

std::vector<std::filesystem::path> searchPathFolders()
{
    const char* path = std::getenv("PATH");
    return path ? searchPathFolders(path) : std::vector<std::filesystem::path> {};
}

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // access alone would accept a folder as well, whose x permission means it may be entered.
    return !error && std::filesystem::is_regular_file(status) && ::access(path.c_str(), X_OK) == 0;
}

std::filesystem::path findExecutableOnPath(std::string_view name)
{
    for (const auto& folder : searchPathFolders()) {
        auto candidate = folder / name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace vantor
