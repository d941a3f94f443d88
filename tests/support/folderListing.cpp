/*
 * Turns a folder tree into one line of text per entry, sorted, so that two states of it can be
 * compared as plain vectors.
 */
#include "tests/support/folderListing.h"

#include <algorithm>
#include <sstream>

namespace vantor::testing {

std::vector<std::string> folderListing(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    std::error_code error;
    if (!fs::exists(root, error))
        return entries;
    auto describe = [&](const fs::path& path) {
        const auto status = fs::symlink_status(path);
        std::ostringstream line;
        line << fs::relative(path, root.parent_path()).string() << ' ' << int(status.type()) << ' ' << std::oct
             << int(status.permissions() & fs::perms::all) << std::dec;
        // Only a regular file has its size added, in decimal again after the octal mode.
        if (status.type() == fs::file_type::regular)
            line << ' ' << fs::file_size(path);
        entries.push_back(line.str());
    };
    describe(root);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        describe(entry.path());
    // The iterator visits entries in no specified order.
    std::ranges::sort(entries);
    return entries;
}

} // namespace vantor::testing
