/*
 * Finds the changed files whose versions are too large to diff and runs git on what remains. Blob
 * ids gathered from a raw listing are sized by one git run, which keeps those over a limit; these
 * sizes are then mapped back to paths, and from there to the list of paths to leave out. A version
 * that exists only in the working tree has no id to look up, so its size comes from the file
 * system. The functions share no state and pass their results on by value.
 */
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

std::optional<std::uint64_t> parseSize(std::string_view digits)
{
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    // All of the text must be digits: "120" gives 120, while "missing", "12x", an empty text or a
    // number beyond 64 bits gives no value.
    if (error != std::errc() || digits.empty() || end != digits.data() + digits.size())
        return std::nullopt;
    return size;
}

} // namespace

WorkTreeEntry workTreeEntry(const std::filesystem::path& repo, const std::string& file)
{
    struct stat status {};
    const std::filesystem::path full = repo / std::filesystem::path(file);
    // lstat does not follow a symbolic link, so a link is measured by its own target text, which
    // is what git stores for it. Any failure, not just an absent file, gives the default entry.
    if (::lstat(full.c_str(), &status) != 0)
        return {};
    const bool diffable = S_ISREG(status.st_mode) || S_ISLNK(status.st_mode);
    return {std::uint64_t(status.st_size), diffable, S_ISDIR(status.st_mode)};
}

asio::awaitable<std::expected<LargeFileMap, std::error_code>> largeBlobSizes(std::filesystem::path git,
    std::filesystem::path repo, std::vector<std::string> ids, std::uint64_t limit)
{
    LargeFileMap sizes;
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // No size can exceed the largest 64-bit value, so that limit needs no git run.
    if (ids.empty() || limit == std::numeric_limits<std::uint64_t>::max())
        co_return sizes;
    // One run for every id, however many: they come on its standard input, and it reads each
    // object's header only.
    std::string names;
    for (const std::string& id : ids)
        names += id + '\n';
    std::string listing;
    try {
        listing = co_await runGit(git, repo, argv("cat-file", "--batch-check=%(objectname) %(objectsize)", "--buffer"),
                                  gitOutputCap, std::move(names));
    } catch (const std::exception& error) {
        co_return std::unexpected(errorFromException(error));
    }
    // "<id> <size>", or "<id> missing" for a blob the repository lacks: the diff that needs it says so.
    for (std::string_view line : splitLines(listing)) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            continue;
        // The limit itself is still allowed: with a limit of 100, a blob of 100 bytes is not
        // listed and one of 101 is.
        if (auto size = parseSize(line.substr(space + 1)); size && *size > limit)
            sizes.emplace(std::string(line.substr(0, space)), *size);
    }
    co_return sizes;
}

asio::awaitable<std::expected<std::string, std::error_code>> runEach(
    const GitCommandRunner& runner, std::filesystem::path repo, std::vector<std::vector<std::string>> runs)
{
    std::string joined;
    for (std::vector<std::string>& args : runs) {
        auto output = co_await runner(repo, std::move(args));
        // The first failure ends the sequence and drops the output joined so far; no runs at all
        // give an empty text.
        if (!output)
            co_return std::unexpected(output.error());
        joined += *output;
    }
    co_return joined;
}

std::vector<std::string> blobIdsOf(const std::vector<RawChange>& changes)
{
    std::vector<std::string> ids;
    for (const RawChange& change : changes) {
        // The mode is checked first because a submodule's id names a commit of another repository,
        // not a blob here.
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
        // Either side can make a change large: a file cut from 900 bytes to 10 under a limit of
        // 100 is entered with 900.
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
        // Both paths of a rename go, since git would otherwise read the remaining one alone as a
        // deletion or an addition.
        paths.push_back(change.path);
        if (!change.oldPath.empty())
            paths.push_back(change.oldPath);
    }
    return paths;
}

} // namespace vantor::desktop::loader
