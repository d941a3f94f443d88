#include "common/folderKey.h"

#include <string>

namespace vantor {

std::filesystem::path folderKey(const std::filesystem::path& folder)
{
    // lexically_normal keeps the separators of a root alone ("//") and one at the end of a folder ("a/").
    std::string key = folder.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

} // namespace vantor
