#include "desktop/loader/gitRepoLoaderLargeFiles.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoaderSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace vantor::desktop::loader {

namespace asio = boost::asio;

namespace {

/** Ids named to one rev-list run: some 41 KiB of arguments. */
constexpr std::size_t idsPerRun = 1000;

std::optional<std::uint64_t> parseSize(std::string_view text)
{
    const std::string_view digits = withoutLineEnd(text);
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc() || digits.empty() || end != digits.data() + digits.size())
        return std::nullopt;
    return size;
}

/** Of `ids`, those rev-list's filter leaves out as larger than `limit`: it reads their headers only. */
asio::awaitable<std::expected<std::vector<std::string>, std::error_code>> blobsLargerThan(
    const GitCommandRunner& runner, std::filesystem::path repo, std::vector<std::string> ids, std::uint64_t limit)
{
    // blob:limit=n leaves out the blobs of n bytes or more; "~" marks each it left out.
    std::vector<std::string> args = withRevisions(argv("rev-list", "--objects", "--no-walk",
                                                       "--filter=blob:limit=" + std::to_string(limit + 1),
                                                       "--filter-print-omitted", "--filter-provided-objects"),
                                                  ids);
    auto listing = co_await runner(repo, std::move(args));
    if (!listing)
        co_return std::unexpected(listing.error());
    std::vector<std::string> large;
    for (std::string& line : splitLines(*listing))
        if (line.starts_with('~'))
            large.push_back(line.substr(1));
    co_return large;
}

} // namespace

WorkTreeEntry workTreeEntry(const std::filesystem::path& repo, const std::string& file)
{
    struct stat status {};
    const std::filesystem::path full = repo / std::filesystem::path(file);
    if (::lstat(full.c_str(), &status) != 0)
        return {};
    const bool diffable = S_ISREG(status.st_mode) || S_ISLNK(status.st_mode);
    return {std::uint64_t(status.st_size), diffable, S_ISDIR(status.st_mode)};
}

asio::awaitable<std::expected<LargeFileMap, std::error_code>> largeBlobSizes(
    const GitCommandRunner& runner, std::filesystem::path repo, std::vector<std::string> ids, std::uint64_t limit)
{
    LargeFileMap sizes;
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty() || limit == std::numeric_limits<std::uint64_t>::max())
        co_return sizes;
    std::vector<std::string> large;
    for (std::size_t first = 0; first < ids.size(); first += idsPerRun) {
        const auto end = ids.begin() + std::ptrdiff_t(std::min(ids.size(), first + idsPerRun));
        auto found = co_await blobsLargerThan(runner, repo, std::vector(ids.begin() + std::ptrdiff_t(first), end), limit);
        if (!found)
            co_return std::unexpected(found.error());
        large.insert(large.end(), found->begin(), found->end());
    }
    // Few, as files of many MiB are: one header read each.
    for (const std::string& id : large) {
        auto size = co_await runner(repo, argv("cat-file", "-s", id));
        if (!size)
            co_return std::unexpected(size.error());
        sizes.emplace(id, parseSize(*size).value_or(limit + 1));
    }
    co_return sizes;
}

std::vector<std::string> blobIdsOf(const std::vector<RawChange>& changes)
{
    std::vector<std::string> ids;
    for (const RawChange& change : changes) {
        if (isBlobMode(change.oldMode) && namesObject(change.oldId))
            ids.push_back(change.oldId);
        if (isBlobMode(change.newMode) && namesObject(change.newId))
            ids.push_back(change.newId);
    }
    return ids;
}

LargeFileMap largeChanges(const std::vector<RawChange>& changes, const LargeFileMap& largeBlobs)
{
    LargeFileMap large;
    for (const RawChange& change : changes) {
        std::optional<std::uint64_t> largest;
        for (const std::string* id : {&change.oldId, &change.newId})
            if (auto found = largeBlobs.find(*id); found != largeBlobs.end())
                largest = std::max(largest.value_or(0), found->second);
        if (largest)
            large.emplace(change.path, *largest);
    }
    return large;
}

std::vector<std::string> pathsToLeaveOut(const std::vector<RawChange>& changes, const LargeFileMap& large)
{
    std::vector<std::string> paths;
    for (const RawChange& change : changes) {
        if (!large.contains(change.path))
            continue;
        paths.push_back(change.path);
        if (!change.oldPath.empty())
            paths.push_back(change.oldPath);
    }
    return paths;
}

} // namespace vantor::desktop::loader
