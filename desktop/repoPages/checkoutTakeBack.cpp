#include "desktop/repoPages/checkoutTakeBack.h"

#include "common/uniqueFd.h"
#include "desktop/repoPages/linkSafeFolders.h"

#include "glimra/common/logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <set>
#include <system_error>

namespace vantor::desktop {

namespace fs = std::filesystem;

namespace {

// Submodules nest in their repositories' "modules" folders; deeper than this is no clone's doing.
constexpr int maxSubmoduleDepth = 16;
// git writes one file at a time, or one a checkout worker: more that may be half written are another program's.
constexpr std::size_t maxHalfWrittenFiles = 64;
// A link to its repository, as git writes one into a submodule's folder, is a line.
constexpr std::size_t maxGitLinkFileBytes = 4096;

/** "src/main.c" as its folder ("src") and its name ("main.c"). */
std::pair<std::string, std::string> splitCheckoutPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return { std::string(), path };
    return { path.substr(0, slash), path.substr(slash + 1) };
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

/** `inner` lies below `outer`, as paths are written (neither is looked up). */
bool liesBelow(const fs::path& inner, const fs::path& outer)
{
    const fs::path a = outer.lexically_normal();
    const fs::path b = inner.lexically_normal();
    const auto [inOuter, inInner] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return inOuter == a.end() && inInner != b.end() && !inInner->empty();
}

/** The whole content of a small regular file named `name` in the folder open as `folder`; none otherwise. */
std::optional<std::string> readSmallFile(int folder, const char* name, std::size_t maxBytes)
{
    const UniqueFd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || static_cast<std::size_t>(status.st_size) > maxBytes)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    const ssize_t read = ::pread(file.get(), text.data(), text.size(), 0);
    if (read != static_cast<ssize_t>(text.size()))
        return std::nullopt;
    return text;
}

/** The first `length` bytes of `file` are those `blob` begins with. */
bool beginsAlike(int file, int blob, std::size_t length)
{
    std::array<char, 64 * 1024> fileBytes;
    std::array<char, 64 * 1024> blobBytes;
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t chunk = std::min(fileBytes.size(), length - offset);
        const off_t at = static_cast<off_t>(offset);
        if (::pread(file, fileBytes.data(), chunk, at) != static_cast<ssize_t>(chunk)
            || ::pread(blob, blobBytes.data(), chunk, at) != static_cast<ssize_t>(chunk)
            || !std::equal(fileBytes.begin(), fileBytes.begin() + chunk, blobBytes.begin()))
            return false;
        offset += chunk;
    }
    return true;
}

bool isSameFileUnchanged(const struct stat& now, const struct stat& seen)
{
    return now.st_dev == seen.st_dev && now.st_ino == seen.st_ino && now.st_size == seen.st_size
        && now.st_ctim.tv_sec == seen.st_ctim.tv_sec && now.st_ctim.tv_nsec == seen.st_ctim.tv_nsec
        && (now.st_mode & S_IFMT) == (seen.st_mode & S_IFMT);
}

} // namespace

CheckoutTakeBack::CheckoutTakeBack(int worktree, fs::path worktreePath, fs::path gitDir, GitProcessRunner query,
                                   int submoduleDepth)
    : m_worktree(worktree)
    , m_worktreePath(std::move(worktreePath))
    , m_gitDir(std::move(gitDir))
    , m_query(std::move(query))
    , m_submoduleDepth(submoduleDepth)
{
}

boost::asio::awaitable<void> CheckoutTakeBack::run()
{
    const std::vector<IndexEntry> entries = co_await readEntries();
    for (const IndexEntry& entry : entries) {
        if (entry.isSubmodule())
            co_await takeBackSubmodule(entry);
    }
    std::vector<FoundFile> written;
    std::vector<FoundFile> unsure;
    findFiles(entries, written, unsure);
    for (FoundFile& file : unsure) {
        if (co_await holdsStartOfItsContent(file))
            written.push_back(std::move(file));
        else
            ++m_kept;
    }
    for (const FoundFile& file : written) {
        if (removeIfUnchanged(file))
            ++m_removed;
        else
            ++m_kept;
    }
    removeEmptiedFolders(entries);
}

boost::asio::awaitable<int> CheckoutTakeBack::runGit(std::vector<std::string> arguments, std::function<void(std::string)> onLine,
                                                     GitRunInput input)
{
    if (!m_query)
        co_return -1;
    int exitCode = -1;
    try {
        exitCode = co_await m_query(std::move(arguments), std::move(onLine), std::move(input));
    } catch (const std::exception& error) {
        // What git cannot tell stays where it is; the clone's own failure is the one reported.
        glimra::logWarning() << "GitRepoCloner: cannot read what the checkout wrote: " << error.what();
    }
    co_return exitCode;
}

boost::asio::awaitable<std::vector<IndexEntry>> CheckoutTakeBack::readEntries()
{
    const std::string gitDirOption = "--git-dir=" + m_gitDir.string();
    GitRunInput input;
    std::error_code error;
    if (fs::symlink_status(m_gitDir / "index", error).type() != fs::file_type::regular) {
        // Stopped before its index was written: HEAD's tree is what it was writing. In an index
        // of our own (git may have left its own locked), git notes each file of the folder that
        // holds what HEAD holds there.
        m_indexFromHead = true;
        input.environment = { "GIT_INDEX_FILE=" + fs::absolute(m_gitDir / "index.from-head", error).string() };
        // Named, not braced inside co_await: g++ 12 cannot take such a list there.
        std::vector<std::string> readTree { gitDirOption, "read-tree", "HEAD" };
        if (co_await runGit(std::move(readTree), {}, input) != 0)
            co_return std::vector<IndexEntry>();
        std::vector<std::string> refresh { "-c", "core.fsmonitor=false", gitDirOption, "--work-tree=" + m_worktreePath.string(),
                                           "update-index", "-q", "--refresh" };
        co_await runGit(std::move(refresh), {}, input);
    }
    IndexListing listing;
    std::vector<std::string> listFiles { "-c", "core.quotePath=false", gitDirOption, "ls-files", "--stage", "--debug" };
    const int exitCode = co_await runGit(std::move(listFiles), [&listing](std::string line) { listing.addLine(line); }, input);
    if (exitCode != 0)
        co_return std::vector<IndexEntry>();
    co_return listing.takeEntries();
}

boost::asio::awaitable<void> CheckoutTakeBack::takeBackSubmodule(const IndexEntry& entry)
{
    const UniqueFd folder(openFolderBelow(m_worktree, entry.path));
    if (folder.get() < 0 || m_submoduleDepth >= maxSubmoduleDepth)
        co_return;
    // Its ".git" is a file that names its repository, which the clone made in ours.
    std::optional<std::string> link = readSmallFile(folder.get(), ".git", maxGitLinkFileBytes);
    if (!link || !link->starts_with("gitdir: "))
        co_return;
    while (link->ends_with('\n') || link->ends_with('\r'))
        link->pop_back();
    const fs::path worktreePath = m_worktreePath / entry.path;
    fs::path gitDir = link->substr(8);
    if (gitDir.is_relative())
        gitDir = worktreePath / gitDir;
    if (!liesBelow(gitDir, m_gitDir / "modules"))
        co_return; // not a repository of the clone's
    CheckoutTakeBack submodule(folder.get(), worktreePath, gitDir.lexically_normal(), m_query, m_submoduleDepth + 1);
    co_await submodule.run();
    m_removed += submodule.filesRemoved();
    m_kept += submodule.filesKept();
    ::unlinkat(folder.get(), ".git", 0);
}

void CheckoutTakeBack::findFiles(const std::vector<IndexEntry>& entries, std::vector<FoundFile>& written,
                                 std::vector<FoundFile>& unsure)
{
    // The index lists a folder's files one after another: each folder is opened once in a row.
    std::string openFolder;
    std::optional<UniqueFd> folder;
    for (const IndexEntry& entry : entries) {
        if (!entry.isFile() && !entry.isLink())
            continue;
        auto [folderPath, name] = splitCheckoutPath(entry.path);
        if (!isPlainName(name))
            continue;
        if (!folder || folderPath != openFolder) {
            folder.emplace(openFolderBelow(m_worktree, folderPath));
            openFolder = folderPath;
        }
        struct stat status {};
        if (folder->get() < 0 || ::fstatat(folder->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // not written, or its folder is another program's now
        FoundFile file { std::move(folderPath), std::move(name), status, &entry };
        if (entry.isAsRecorded(status))
            written.push_back(std::move(file));
        else if (m_indexFromHead && entry.isFile() && S_ISREG(status.st_mode) && unsure.size() < maxHalfWrittenFiles)
            unsure.push_back(std::move(file));
        else
            ++m_kept;
    }
}

boost::asio::awaitable<bool> CheckoutTakeBack::holdsStartOfItsContent(const FoundFile& file)
{
    if (file.status.st_size == 0)
        co_return true; // made, and stopped before a byte was written
    // git writes the content it checks out into a file of the repository's folder and names it.
    std::string written;
    std::vector<std::string> unpack { "-C", m_gitDir.string(), "--git-dir=.", "unpack-file", file.entry->objectId };
    const int exitCode = co_await runGit(std::move(unpack), [&written](std::string line) {
        if (line.starts_with(".merge_file_") && isPlainName(line))
            written = std::move(line);
    });
    const UniqueFd gitFolder(openFolderItself(m_gitDir));
    if (exitCode != 0 || written.empty() || gitFolder.get() < 0)
        co_return false;
    const UniqueFd blob(::openat(gitFolder.get(), written.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    ::unlinkat(gitFolder.get(), written.c_str(), 0);
    const UniqueFd folder(openFolderBelow(m_worktree, file.folder));
    const UniqueFd held(folder.get() < 0 ? -1 : ::openat(folder.get(), file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat blobStatus {};
    struct stat heldStatus {};
    if (blob.get() < 0 || held.get() < 0 || ::fstat(blob.get(), &blobStatus) != 0 || ::fstat(held.get(), &heldStatus) != 0
        || !isSameFileUnchanged(heldStatus, file.status) || heldStatus.st_size >= blobStatus.st_size)
        co_return false;
    co_return beginsAlike(held.get(), blob.get(), static_cast<std::size_t>(heldStatus.st_size));
}

bool CheckoutTakeBack::removeIfUnchanged(const FoundFile& file) const
{
    const UniqueFd folder(openFolderBelow(m_worktree, file.folder));
    struct stat now {};
    // Looked at again just before: what another program put there since stays.
    return folder.get() >= 0 && ::fstatat(folder.get(), file.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
        && isSameFileUnchanged(now, file.status) && ::unlinkat(folder.get(), file.name.c_str(), 0) == 0;
}

void CheckoutTakeBack::removeEmptiedFolders(const std::vector<IndexEntry>& entries) const
{
    std::set<std::string> folders;
    for (const IndexEntry& entry : entries) {
        for (std::size_t slash = entry.path.find('/'); slash != std::string::npos; slash = entry.path.find('/', slash + 1))
            folders.insert(entry.path.substr(0, slash));
        if (entry.isSubmodule())
            folders.insert(entry.path); // git makes one for each, checked out or not
    }
    std::vector<std::string> deepestFirst(folders.begin(), folders.end());
    std::ranges::stable_sort(deepestFirst, std::greater<>(),
                             [](const std::string& folder) { return std::ranges::count(folder, '/'); });
    for (const std::string& path : deepestFirst) {
        const auto [parent, name] = splitCheckoutPath(path);
        const UniqueFd folder(isPlainName(name) ? openFolderBelow(m_worktree, parent) : -1);
        // Only an empty folder goes: one that holds what another program put there stays.
        if (folder.get() >= 0)
            ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace vantor::desktop
