#include "foundation/settingsJournal.h"

#include "glimra/common/logging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace vantor {

namespace {

std::string journalErrnoText()
{
    return std::generic_category().message(errno);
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
    if (m_fd >= 0 || open())
        append(encodeSettingsChangeStamp(change.stamp) + '\n' + encodeSettingsChange(change.change) + '\n');
}

void SettingsJournal::allWritten()
{
    m_waiting = false;
    if (m_fd < 0)
        return;
    // Removed while still locked: a store that opened it meanwhile finds it unlinked, and leaves it.
    ::unlink(m_file.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_file.clear();
}

bool SettingsJournal::open()
{
    std::string name = (folder(m_dbFile) / (namePrefix(m_dbFile) + "XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_APPEND | O_CLOEXEC); // mode 0600
    if (fd < 0) {
        glimra::logWarning() << "SettingsJournal: cannot make a file for unsaved changes beside " << m_dbFile << ": "
                             << journalErrnoText();
        return false;
    }
    // Nobody else has the name yet: the lock cannot be refused.
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    m_file = name;
    return true;
}

void SettingsJournal::append(const std::string& lines)
{
    std::string_view rest = lines;
    const off_t before = ::lseek(m_fd, 0, SEEK_END);
    while (!rest.empty()) {
        const ssize_t wrote = ::write(m_fd, rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            glimra::logWarning() << "SettingsJournal: cannot write to " << m_file << ": " << journalErrnoText();
            if (before >= 0)
                (void)::ftruncate(m_fd, before); // no half change for the next one to run into
            return;
        }
        rest.remove_prefix(std::size_t(wrote));
    }
    // On the disk before the caller goes on: a crash right after keeps the change.
    ::fdatasync(m_fd);
}

} // namespace vantor
