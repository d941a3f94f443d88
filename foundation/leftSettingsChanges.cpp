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

LeftSettingsChanges::LeftSettingsChanges(std::filesystem::path dbFile)
    : m_dbFile(std::move(dbFile))
{
}

LeftSettingsChanges::~LeftSettingsChanges()
{
    letGo();
}

std::size_t LeftSettingsChanges::takeOver(const std::filesystem::path& ownFile)
{
    const std::string prefix = SettingsJournal::namePrefix(m_dbFile);
    std::error_code error;
    std::size_t taken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SettingsJournal::folder(m_dbFile), error)) {
        const std::filesystem::path& path = entry.path();
        if (!path.filename().string().starts_with(prefix) || path == ownFile
            || std::ranges::any_of(m_files, [&](const HeldFile& held) { return held.path == path; }))
            continue;
        // Read-only: closing it again is never taken for a store that wrote it and went.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat status {};
        // Locked: its store still runs (or another took it over), and writes its changes itself.
        // Unlinked: its store removed it between the listing and the lock, with nothing left in it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
            || status.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        std::optional<PendingSettingsChanges> read = readSettingsJournal(fd, path);
        if (!read) {
            ::close(fd);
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

void LeftSettingsChanges::written()
{
    for (const HeldFile& held : m_files)
        ::unlink(held.path.c_str()); // while still locked: nobody takes it over half-removed
    letGo();
}

void LeftSettingsChanges::letGo()
{
    for (const HeldFile& held : m_files)
        ::close(held.fd);
    m_files.clear();
    m_changes.clear();
}

} // namespace vantor
