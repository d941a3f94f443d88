/*
 * Turns a repository's local path into comparable text by way of folderKey.
 */
#include "foundation/settingsRecords.h"

#include "common/folderKey.h"

namespace vantor {

std::string recentRepositoryKey(const std::string& localPath)
{
    return folderKey(localPath).string();
}

} // namespace vantor
