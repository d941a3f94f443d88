#include "desktop/repoPages/unfinishedFolder.h"

#include "glimra/common/logging.h"

#include <system_error>
#include <vector>

namespace vantor::desktop {

bool isAbsent(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
}

bool isEmptyFolder(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_directory(path, error) || error)
        return false;
    const bool empty = std::filesystem::is_empty(path, error);
    return empty && !error;
}

void removeUnfinishedFolder(const std::filesystem::path& folder, std::string_view who)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error)))
        return;
    std::filesystem::remove_all(folder, error);
    if (error)
        glimra::logWarning() << who << ": cannot remove unfinished " << folder << ": " << error.message();
    else
        glimra::logInfo() << who << ": removed unfinished " << folder;
}

void emptyUnfinishedFolder(const std::filesystem::path& folder, std::string_view who)
{
    // Listed first, then removed: what a directory walk returns while its entries go is unspecified.
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    if (error) {
        glimra::logWarning() << who << ": cannot empty " << folder << ": " << error.message();
        return;
    }
    for (const auto& entry : entries) {
        std::filesystem::remove_all(entry, error); // a link inside is removed, never followed
        if (error)
            glimra::logWarning() << who << ": cannot remove " << entry << ": " << error.message();
    }
    if (!entries.empty())
        glimra::logInfo() << who << ": emptied " << folder << " again";
}

} // namespace vantor::desktop
