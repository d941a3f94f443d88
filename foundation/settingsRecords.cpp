#include "foundation/settingsRecords.h"

#include <filesystem>

namespace vantor {

std::string recentRepositoryKey(const std::string& localPath)
{
    std::string key = std::filesystem::path(localPath).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

} // namespace vantor
