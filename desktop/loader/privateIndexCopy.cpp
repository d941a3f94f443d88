#include "desktop/loader/privateIndexCopy.h"

#include "common/regularFile.h"
#include "common/uniqueFd.h"
#include "desktop/loader/indexFileExtensions.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace vantor::desktop {

namespace fs = std::filesystem;

namespace {

std::string systemWords(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

/** The bytes of `fd` up to its end; nothing on a failed read or past `maxBytes`. */
std::optional<std::string> readAll(int fd, std::size_t maxBytes)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0 || bytes.size() + std::size_t(std::max<ssize_t>(read, 0)) > maxBytes)
            return std::nullopt;
        if (read == 0)
            return bytes;
        bytes.append(buffer, std::size_t(read));
    }
}

/** Writes `bytes` into `fd` with the modification time `modified`, and closes it; false on any failure. */
bool writeAndClose(UniqueFd fd, std::string_view bytes, const struct timespec& modified)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    const bool written = writeAll(fd.get(), bytes) && ::futimens(fd.get(), times) == 0;
    return ::close(fd.release()) == 0 && written;
}

/**
 * Extensions git reads and writes again as they were, or as the
 * repository's own settings ask: cached trees, resolved conflicts, the
 * untracked cache, the entries' offsets and a sparse index's folders.
 */
bool writtenBackAsRead(std::string_view signature)
{
    for (std::string_view known : {"TREE", "REUC", "UNTR", "EOIE", "IEOT", "sdir"})
        if (signature == known)
            return true;
    return false;
}

/** An index file's bytes and the stats of the very file they were read from. */
struct ReadIndex {
    struct stat status {};
    std::string bytes;
};

std::expected<ReadIndex, std::string> readIndex(const fs::path& index, std::size_t maxBytes)
{
    // Not through a link, and never waiting on a FIFO put in its place.
    const UniqueFd source(::open(index.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    ReadIndex read;
    if (source.get() < 0 || ::fstat(source.get(), &read.status) != 0)
        return std::unexpected(systemWords("cannot open the index", errno));
    if (!S_ISREG(read.status.st_mode))
        return std::unexpected("the index is no regular file");
    // One file's bytes and stats: git replaces the index by a rename, never in place.
    std::optional<std::string> bytes = readAll(source.get(), maxBytes);
    if (!bytes || bytes->size() != std::size_t(read.status.st_size))
        return std::unexpected("cannot read the index whole");
    read.bytes = std::move(*bytes);
    return read;
}

/** Why git would not write `index` back with all it holds, in words; empty when it would. */
std::string unwrittenData(std::string_view index, std::size_t idBytes)
{
    const auto extensions = indexFileExtensions(index, idBytes);
    if (!extensions)
        return "the index is of a form this git may not write back";
    for (const std::string& extension : *extensions)
        if (!writtenBackAsRead(extension))
            return "the index holds \"" + extension + "\" data a refresh would not keep";
    return {};
}

/** Whether `name` is `prefix` followed by the six letters or digits mkdtemp and mkostemp put in place of XXXXXX. */
bool madeAs(std::string_view name, std::string_view prefix)
{
    return name.size() == prefix.size() + 6 && name.starts_with(prefix)
        && std::ranges::all_of(name.substr(prefix.size()), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

/**
 * Removes `path`, a folder (`folder`) or a regular file of this user's that
 * no process holds (flock), as a client that was killed leaves its own;
 * true when it did. Never through a link, and never what another put at that
 * name since.
 */
bool removeUnheld(const fs::path& path, bool folder)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (folder ? O_DIRECTORY : 0);
    const UniqueFd held(::open(path.c_str(), flags));
    struct stat status {};
    struct stat named {};
    if (held.get() < 0 || ::fstat(held.get(), &status) != 0 || status.st_uid != ::geteuid()
        || (!folder && !S_ISREG(status.st_mode)) || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != status.st_dev || named.st_ino != status.st_ino)
        return false;
    std::error_code error;
    if (folder)
        fs::remove_all(path, error);
    else
        fs::remove(path, error);
    return !error;
}

/** Removes the files prepared beside `index` (install()) that a client killed before renaming them left. */
void removePreparedLeftBehind(const fs::path& index)
{
    const std::string prefix = index.filename().string() + ".vantor-";
    std::error_code error;
    for (fs::directory_iterator entry(index.parent_path(), error), end; !error && entry != end; entry.increment(error))
        if (madeAs(entry->path().filename().string(), prefix))
            removeUnheld(entry->path(), false);
}

/**
 * Holds the file or folder open at `fd` (flock) without waiting; false only
 * when another process holds it, to remove it as left behind. A file system
 * without such locks holds nothing: what a killed client left there stays.
 */
bool hold(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

/**
 * Whether what a refresh saves is worth putting it in the place of an
 * index of `indexBytes`. Left out, each load after it reads the refreshed
 * files again: their bytes, and an open, read and close each, counted as a
 * page's bytes. Put in place, the index is written once more and index.lock
 * taken, which a git of the user's may then find taken. So only where the
 * reading saved is at least that of writing the index again, and at least
 * that of 32 small files: a handful of files is read again at less cost than
 * a lock of the index, and a handful is what a load finds after nearly every
 * command the user runs from a terminal.
 */
bool worthInstalling(const IndexRefreshGain& gain, std::uint64_t indexBytes)
{
    constexpr std::uint64_t perFileBytes = 4096;
    constexpr std::uint64_t leastBytes = 32 * perFileBytes;
    return gain.bytes + gain.files * perFileBytes >= std::max(indexBytes, leastBytes);
}

std::string sizeText(std::uint64_t bytes)
{
    return bytes < 10 * 1024 ? std::to_string(bytes) + " bytes" : std::to_string(bytes / 1024) + " KiB";
}

} // namespace

PrivateIndexCopy::Identity PrivateIndexCopy::Identity::of(const struct stat& status)
{
    return {status.st_dev,          status.st_ino,          status.st_size,
            status.st_mtim.tv_sec,  status.st_mtim.tv_nsec, status.st_ctim.tv_sec,
            status.st_ctim.tv_nsec};
}

std::expected<PrivateIndexCopy, std::string> PrivateIndexCopy::make(const fs::path& index, std::size_t idBytes,
                                                                    std::size_t maxBytes)
{
    removePreparedLeftBehind(index);
    auto read = readIndex(index, maxBytes);
    if (!read)
        return std::unexpected(read.error());
    if (std::string refusal = unwrittenData(read->bytes, idBytes); !refusal.empty())
        return std::unexpected(refusal);
    std::error_code error;
    std::string folder = (fs::temp_directory_path(error) / "vantor-index-XXXXXX").string();
    if (error || !::mkdtemp(folder.data())) // 0700
        return std::unexpected(systemWords("cannot make a private folder", error ? error.value() : errno));
    PrivateIndexCopy copy;
    copy.m_folder = folder; // from here on the folder goes with the copy
    // Held until it goes: removeLeftBehind() takes only the folders of clients that no longer run.
    copy.m_folderHeld = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (copy.m_folderHeld.get() < 0 || !hold(copy.m_folderHeld.get()))
        return std::unexpected(systemWords("cannot hold a private folder", errno));
    copy.m_index = index;
    copy.m_copy = copy.m_folder / "index";
    copy.m_original = Identity::of(read->status);
    copy.m_mode = read->status.st_mode & 07777;
    copy.m_idBytes = idBytes;
    UniqueFd target(::open(copy.m_copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat copied {};
    if (target.get() < 0 || !writeAndClose(std::move(target), read->bytes, read->status.st_mtim)
        || ::stat(copy.m_copy.c_str(), &copied) != 0)
        return std::unexpected(systemWords("cannot copy the index", errno));
    copy.m_copied = Identity::of(copied);
    return copy;
}

std::size_t PrivateIndexCopy::removeLeftBehind()
{
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    std::size_t removed = 0;
    for (fs::directory_iterator entry(temporary, error), end; !error && entry != end; entry.increment(error))
        if (madeAs(entry->path().filename().string(), "vantor-index-") && removeUnheld(entry->path(), true))
            ++removed;
    return removed;
}

PrivateIndexCopy::PrivateIndexCopy(PrivateIndexCopy&& other) noexcept
    : m_index(std::move(other.m_index))
    , m_folder(std::exchange(other.m_folder, {}))
    , m_copy(std::move(other.m_copy))
    , m_folderHeld(std::move(other.m_folderHeld))
    , m_original(other.m_original)
    , m_copied(other.m_copied)
    , m_mode(other.m_mode)
    , m_idBytes(other.m_idBytes)
{
}

PrivateIndexCopy::~PrivateIndexCopy()
{
    if (m_folder.empty())
        return;
    std::error_code ignored; // a lock a git left in it goes too
    fs::remove_all(m_folder, ignored);
    // m_folderHeld goes after: no other client takes the folder before it is gone.
}

bool PrivateIndexCopy::isTheIndexCopied(const struct stat& status) const
{
    // git replaces the index by a rename, never in place: another file, or a later time, is another index.
    return Identity::of(status) == m_original;
}

PrivateIndexCopy::Outcome PrivateIndexCopy::install() const
{
    struct stat written {};
    if (::stat(m_copy.c_str(), &written) != 0)
        return {Installed::failed};
    if (Identity::of(written) == m_copied)
        return {Installed::unchanged};
    Outcome outcome{Installed::failed, std::nullopt, std::uint64_t(written.st_size)};
    // The index copied, open until index.lock is gone: the rename that replaces it then frees none of
    // its blocks, which the file system does at the last close, outside the lock, a time that grows
    // with the index.
    const UniqueFd original(::open(m_index.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat originalStatus {};
    if (original.get() < 0 || ::fstat(original.get(), &originalStatus) != 0)
        return {errno == ENOENT ? Installed::indexChanged : Installed::failed};
    if (!isTheIndexCopied(originalStatus))
        return {Installed::indexChanged};
    const UniqueFd source(::open(m_copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    std::optional<std::string> bytes = source.get() < 0 ? std::nullopt : readAll(source.get(), std::size_t(written.st_size));
    std::optional<std::string> originalBytes = readAll(original.get(), std::size_t(originalStatus.st_size));
    if (!bytes || !originalBytes)
        return outcome;
    outcome.gain = IndexRefreshGain::of(*originalBytes, originalStatus.st_mtim, *bytes, written.st_mtim, m_idBytes);
    originalBytes.reset();
    if (outcome.gain && outcome.gain->files == 0) {
        outcome.installed = Installed::unchanged; // git wrote the copy with a later time alone
        return outcome;
    }
    if (outcome.gain && !worthInstalling(*outcome.gain, outcome.indexBytes)) {
        outcome.installed = Installed::notWorthIt;
        return outcome;
    }
    // Beside the index, so that a rename puts it in place at once; held until then, so that
    // removePreparedLeftBehind() in another client leaves it alone.
    std::string prepared = m_index.string() + ".vantor-XXXXXX";
    UniqueFd target(::mkostemp(prepared.data(), O_CLOEXEC)); // 0600, until it takes the index's mode
    if (target.get() < 0)
        return outcome;
    const UniqueFd preparedHeld(::fcntl(target.get(), F_DUPFD_CLOEXEC, 0)); // outlives closing `target`
    if (preparedHeld.get() < 0 || !hold(preparedHeld.get()) || ::fchmod(target.get(), m_mode) != 0
        || !writeAndClose(std::move(target), *bytes, written.st_mtim)) {
        ::unlink(prepared.c_str());
        return outcome;
    }
    outcome.installed = installPrepared(prepared);
    if (outcome.installed != Installed::installed)
        ::unlink(prepared.c_str());
    return outcome; // index.lock is gone: `original` may close now
}

PrivateIndexCopy::Installed PrivateIndexCopy::installPrepared(const fs::path& prepared) const
{
    // Taken as every git takes it: only where no file stands, which a git of the user's would hold.
    const fs::path lock = m_index.string() + ".lock";
    const UniqueFd held(::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (held.get() < 0)
        return errno == EEXIST ? Installed::lockTaken : Installed::failed;
    Installed installed = Installed::installed;
    struct stat now {};
    if (::lstat(m_index.c_str(), &now) != 0 || !isTheIndexCopied(now))
        installed = Installed::indexChanged;
    else if (::rename(prepared.c_str(), m_index.c_str()) != 0)
        installed = Installed::failed;
    ::unlink(lock.c_str());
    return installed;
}

std::string installedText(const PrivateIndexCopy::Outcome& outcome)
{
    const auto refreshed = [&] {
        return outcome.gain ? std::to_string(outcome.gain->files) + " files of " + sizeText(outcome.gain->bytes)
                            : std::string("files");
    };
    switch (outcome.installed) {
    case PrivateIndexCopy::Installed::unchanged:
        return "the index knew every file";
    case PrivateIndexCopy::Installed::installed:
        return "the refreshed index is installed: " + refreshed() + " need not be read again";
    case PrivateIndexCopy::Installed::notWorthIt:
        return "left: reading " + refreshed() + " again costs less than writing the index of "
            + sizeText(outcome.indexBytes) + " again";
    case PrivateIndexCopy::Installed::lockTaken:
        return "left: index.lock stands, a git writes the index";
    case PrivateIndexCopy::Installed::indexChanged:
        return "left: the index was written since it was copied";
    case PrivateIndexCopy::Installed::failed:
        break;
    }
    return "left: the index's folder refused the refreshed index";
}

} // namespace vantor::desktop
