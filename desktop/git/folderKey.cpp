#include "desktop/git/folderKey.h"

namespace vantor::desktop {

std::filesystem::path folderKey(const std::filesystem::path& folder)
{
    std::filesystem::path key = folder.lexically_normal();
    if (!key.has_filename() && key.has_relative_path())
        key = key.parent_path();
    return key;
}

} // namespace vantor::desktop
