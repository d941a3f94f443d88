#include "foundation/settingsJournal.h"

#include "common/regularFile.h"
#include "glimra/common/logging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <system_error>

namespace vantor {

std::function<void(const std::filesystem::path&)> SettingsJournal::whileMaking;

namespace {

std::string journalErrnoText()
{
    return std::generic_category().message(errno);
}

/**
 * Renames `from` to `to`, never over another store's file: its changes would
 * be lost. Some file systems (network and FUSE ones) have neither the flag
 * that refuses a name in use nor hard links: there a plain rename follows a
 * look at the name, which only a store that drew the same random name at the
 * same moment could beat. Sets errno to EEXIST when the name is taken.
 */
bool nameWithoutReplacing(const std::string& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

std::string SettingsJournal::namePrefix(const std::filesystem::path& dbFile)
{
    return dbFile.filename().string() + ".unsaved-";
}

std::filesystem::path SettingsJournal::folder(const std::filesystem::path& dbFile)
{
    return dbFile.has_parent_path() ? dbFile.parent_path() : std::filesystem::path(".");
}

SettingsJournal::SettingsJournal(std::filesystem::path dbFile)
    : m_dbFile(std::move(dbFile))
{
}

SettingsJournal::~SettingsJournal()
{
    if (m_fd < 0)
        return;
    if (!m_waiting)
        ::unlink(m_file.c_str()); // while still locked: nobody takes it over half-removed
    ::close(m_fd);
}

void SettingsJournal::keep(const StampedSettingsChange& change)
{
    m_waiting = true;
    m_missing.push_back(encodeSettingsChangeStamp(change.stamp) + '\n' + encodeSettingsChange(change.change) + '\n');
    writeMissing();
}

void SettingsJournal::writeMissing()
{
    if (m_missing.empty())
        return;
    if (m_fd < 0) {
        if (std::string failure = open(); !failure.empty())
            return noteMissing(failure);
    }
    // Each change whole or not at all: one cut short would be no change to the store that reads the file.
    const off_t before = ::lseek(m_fd, 0, SEEK_END);
    std::size_t whole = 0;
    off_t wholeBytes = 0;
    std::string failure;
    for (const std::string& lines : m_missing) {
        if (failure = append(lines); !failure.empty())
            break;
        ++whole;
        wholeBytes += off_t(lines.size());
    }
    if (!failure.empty() && before >= 0)
        (void)::ftruncate(m_fd, before + wholeBytes); // no half change for the next one to run into
    // On the disk before the caller goes on: a crash right after keeps the change.
    if (whole > 0 && ::fdatasync(m_fd) != 0 && errno != EINVAL && errno != ENOSYS) {
        failure = journalErrnoText();
        whole = 0;
        if (before >= 0)
            (void)::ftruncate(m_fd, before);
    }
    m_missing.erase(m_missing.begin(), m_missing.begin() + std::ptrdiff_t(whole));
    if (!failure.empty())
        return noteMissing(failure);
    if (!m_missingReason.empty())
        glimra::logInfo() << "SettingsJournal: the changes kept in memory only are in " << m_file << " now";
    m_missingReason.clear();
}

void SettingsJournal::noteMissing(const std::string& reason)
{
    // Tried again at every change and every while: said once, and again only when the reason changes.
    if (reason != m_missingReason)
        glimra::logWarning() << "SettingsJournal: cannot keep unsaved changes in a file beside " << m_dbFile << ": "
                             << reason << "; " << m_missing.size() << " are kept in memory only";
    m_missingReason = reason;
}

void SettingsJournal::allWritten()
{
    m_waiting = false;
    m_missing.clear();
    m_missingReason.clear();
    if (m_fd < 0)
        return;
    // Removed while still locked: a store that opened it meanwhile finds it unlinked, and leaves it.
    ::unlink(m_file.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_file.clear();
}

std::string SettingsJournal::open()
{
    // Made under a name no store takes over, locked, and only then given its
    // name: a store listing the folder meanwhile would find it unlocked and
    // empty, and remove it, and this store's changes would go into a file
    // nobody can find.
    const std::filesystem::path folderPath = folder(m_dbFile);
    std::string making = (folderPath / (m_dbFile.filename().string() + ".making-XXXXXX")).string();
    const int fd = ::mkostemp(making.data(), O_APPEND | O_CLOEXEC); // mode 0600
    if (fd < 0)
        return journalErrnoText();
    if (whileMaking)
        whileMaking(making);
    ::flock(fd, LOCK_EX | LOCK_NB); // nobody else has the name: the lock cannot be refused
    std::filesystem::path named = giveName(making);
    if (named.empty()) {
        const std::string failure = journalErrnoText();
        ::unlink(making.c_str());
        ::close(fd);
        return failure;
    }
    m_fd = fd;
    m_file = std::move(named);
    return {};
}

std::filesystem::path SettingsJournal::giveName(const std::string& making) const
{
    const std::filesystem::path folderPath = folder(m_dbFile);
    std::string suffix = making.substr(making.size() - 6); // mkostemp's, unique among the files it made
    std::minstd_rand pick(std::random_device {}());
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::filesystem::path name = folderPath / (namePrefix(m_dbFile) + suffix);
        if (nameWithoutReplacing(making, name))
            return name;
        if (errno != EEXIST)
            break;
        suffix = std::to_string(pick());
    }
    return {};
}

std::string SettingsJournal::append(const std::string& lines)
{
    if (!writeAll(m_fd, lines))
        return journalErrnoText();
    return {};
}

} // namespace vantor
