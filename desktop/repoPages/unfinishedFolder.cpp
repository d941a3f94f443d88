#include "desktop/repoPages/unfinishedFolder.h"

#include "glimra/common/logging.h"

#include <system_error>

namespace vantor::desktop {

bool isAbsent(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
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

} // namespace vantor::desktop
