#include "foundation/leftSettingsChanges.h"

#include "foundation/settingsJournal.h"
#include "foundation/settingsJournalReader.h"
#include "glimra/common/logging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace vantor {

namespace {

/** A read-only descriptor of the regular file at `path`, never a link followed or a FIFO waited on; -1 when there is none. */
int openRegularFileToRead(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/**
 * Opens a left file and locks it as its taker, or gives -1 when it is no
 * regular file, its store still runs (or another store took it over), or its
 * store removed it meanwhile with nothing left in it.
 *
 * The lock is asked on a descriptor open for writing: on NFS an exclusive
 * flock is a POSIX lock, which the server grants only to a file open for
 * writing. Such a file is opened only once a shared lock on a read-only one
 * found it free: every close of a file opened for writing is heard by the
 * stores watching the folder (ClosedFileWatch), and one for each look at a
 * running store's file would have them look at the folder again and again.
 */
int takeFile(const std::filesystem::path& path)
{
    const int looking = openRegularFileToRead(path);
    if (looking < 0)
        return -1;
    const bool free = ::flock(looking, LOCK_SH | LOCK_NB) == 0;
    ::close(looking);
    if (!free)
        return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // Unlinked: its store removed it between the listing and the lock, with nothing left in it.
    struct stat status {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink == 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

LeftSettingsChanges::LeftSettingsChanges(std::filesystem::path dbFile)
    : m_dbFile(std::move(dbFile))
{
}

LeftSettingsChanges::~LeftSettingsChanges()
{
    letGo();
}

std::vector<std::filesystem::path> LeftSettingsChanges::othersFiles(const std::filesystem::path& ownFile) const
{
    const std::string prefix = SettingsJournal::namePrefix(m_dbFile);
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(SettingsJournal::folder(m_dbFile), error)) {
        const std::filesystem::path& path = entry.path();
        if (path.filename().string().starts_with(prefix) && path != ownFile && !holds(path))
            files.push_back(path);
    }
    return files;
}

std::size_t LeftSettingsChanges::takeOver(const std::filesystem::path& ownFile)
{
    std::size_t taken = 0;
    for (const std::filesystem::path& path : othersFiles(ownFile)) {
        const int fd = takeFile(path);
        if (fd < 0)
            continue;
        std::optional<PendingSettingsChanges> read = readSettingsJournal(fd, path);
        if (!read) {
            m_setAside.push_back({path, fd});
            continue;
        }
        PendingSettingsChanges& changes = *read;
        if (changes.empty()) {
            ::unlink(path.c_str()); // nothing waits in it
            ::close(fd);
            continue;
        }
        glimra::logInfo() << "SettingsJournal: taking over " << changes.size() << " unsaved changes from " << path;
        m_changes.merge(std::move(changes));
        m_files.push_back({path, fd});
        ++taken;
    }
    return taken;
}

std::optional<SettingsChangeStamp> LeftSettingsChanges::latestStampOfOthers(const std::filesystem::path& ownFile) const
{
    std::optional<SettingsChangeStamp> latest;
    for (const std::filesystem::path& path : othersFiles(ownFile)) {
        // Read-only and unlocked: closing it is heard by nobody, and its store keeps writing it.
        const int fd = openRegularFileToRead(path);
        if (fd < 0)
            continue;
        if (auto stamp = latestSettingsJournalStamp(fd, path); stamp && (!latest || *latest < *stamp))
            latest = std::move(stamp);
        ::close(fd);
    }
    return latest;
}

void LeftSettingsChanges::written()
{
    for (const HeldFile& held : m_files) {
        ::unlink(held.path.c_str()); // while still locked: nobody takes it over half-removed
        ::close(held.fd);
    }
    m_files.clear();
    m_changes.clear();
}

void LeftSettingsChanges::letGo()
{
    for (const std::vector<HeldFile>* held : {&m_files, &m_setAside}) {
        for (const HeldFile& file : *held)
            ::close(file.fd);
    }
    m_files.clear();
    m_setAside.clear();
    m_changes.clear();
}

bool LeftSettingsChanges::holds(const std::filesystem::path& path) const
{
    const auto isPath = [&](const HeldFile& held) { return held.path == path; };
    return std::ranges::any_of(m_files, isPath) || std::ranges::any_of(m_setAside, isPath);
}

} // namespace vantor
