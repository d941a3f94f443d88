/*
 * Keeps a list of opened repositories free of repeats and within its limit, and builds the texts
 * of a row. The list functions take the rows by value and return the changed ones; no state is
 * held here. withRecentRepository makes a row and hands it to withRecentRow, which has
 * withoutRecentKey remove older rows of the same key before it appends.
 */
#include "desktop/sidebar/recentRepositories.h"

#include "common/isolatedName.h"
#include "desktop/kit/pathText.h"

#include <algorithm>
#include <ctime>

namespace vantor::desktop {

namespace {

constexpr std::size_t shownPathBytes = 40;

} // namespace

std::string recordedPathKey(const std::filesystem::path& path)
{
    return vantor::recentRepositoryKey(path.string());
}

std::vector<vantor::RecentRepository> withoutRecentKey(std::vector<vantor::RecentRepository> rows, const std::string& key)
{
    std::erase_if(rows, [&](const vantor::RecentRepository& row) {
        // Only the row's path is normalised here; `key` must already come from recordedPathKey, or
        // nothing matches.
        return recordedPathKey(std::filesystem::path(row.local_path)) == key;
    });
    return rows;
}

vantor::RecentRepository recentRepositoryRow(const std::filesystem::path& path, std::string lastOpened)
{
    const std::string key = recordedPathKey(path);
    std::string name = std::filesystem::path(key).filename().string();
    // The root "/" has no file name, so its key serves as the name.
    if (name.empty())
        name = key;
    return { std::nullopt, std::move(name), {}, key, std::move(lastOpened) };
}

std::vector<vantor::RecentRepository> withRecentRow(std::vector<vantor::RecentRepository> rows, vantor::RecentRepository row)
{
    // Must come before the append, or the new row would be removed with the old ones.
    rows = withoutRecentKey(std::move(rows), recordedPathKey(std::filesystem::path(row.local_path)));
    rows.push_back(std::move(row));
    // With 21 rows one is erased from the front; the test also keeps the subtraction from reaching
    // before begin().
    if (rows.size() > maxRecentRepositories)
        rows.erase(rows.begin(), rows.end() - maxRecentRepositories);
    return rows;
}

std::vector<vantor::RecentRepository> withRecentRepository(std::vector<vantor::RecentRepository> rows,
                                                           const std::filesystem::path& path, std::string lastOpened)
{
    return withRecentRow(std::move(rows), recentRepositoryRow(path, std::move(lastOpened)));
}

std::string formatLastOpened()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local))
        return "just now";
    char buffer[32];
    if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local) == 0)
        return "just now";
    return buffer;
}

std::string recentRepositoryLabel(const vantor::RecentRepository& row)
{
    const std::filesystem::path path(row.local_path);
    std::string name = row.name;
    if (name.empty())
        name = path.filename().string();
    // A path ending in '/' has an empty file name too, so the path itself is the last resort.
    if (name.empty())
        name = row.local_path;
    return isolatedName(name) + "  " + isolatedName(keepPathTail(path.string(), shownPathBytes));
}

} // namespace vantor::desktop
