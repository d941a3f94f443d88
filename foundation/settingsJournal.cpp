#include "foundation/settingsJournal.h"

#include "glimra/common/logging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>
#include <system_error>

namespace vantor {

namespace {

constexpr std::string_view writtenLine = "written";

std::string prefixOf(const std::filesystem::path& dbFile)
{
    return dbFile.filename().string() + ".unsaved-";
}

std::filesystem::path folderOf(const std::filesystem::path& dbFile)
{
    return dbFile.has_parent_path() ? dbFile.parent_path() : std::filesystem::path(".");
}

std::string errnoText()
{
    return std::generic_category().message(errno);
}

/** The whole file; empty when it cannot be read. */
std::string readAll(int fd)
{
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, std::size_t(got));
    }
    return bytes;
}

/** The changes a journal's text still holds: those kept, less as many of the oldest as were written. */
std::deque<SettingsChange> waitingChanges(std::string_view text, const std::filesystem::path& file)
{
    std::deque<SettingsChange> waiting;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            break; // cut short: the change was never kept as far as its store knew
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line == writtenLine) {
            if (!waiting.empty())
                waiting.pop_front();
        } else if (auto change = decodeSettingsChange(line)) {
            waiting.push_back(std::move(*change));
        } else {
            glimra::logWarning() << "SettingsJournal: a line of " << file << " is no change, left out";
        }
    }
    return waiting;
}

struct LeftFile {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
};

} // namespace

SettingsJournal::SettingsJournal(std::filesystem::path dbFile)
    : m_dbFile(std::move(dbFile))
{
}

SettingsJournal::~SettingsJournal()
{
    if (m_fd < 0)
        return;
    if (m_waiting == 0)
        ::unlink(m_file.c_str()); // while still locked: nobody takes it over half-removed
    ::close(m_fd);
}

std::vector<SettingsChange> SettingsJournal::takeOverLeftChanges()
{
    const std::string prefix = prefixOf(m_dbFile);
    std::vector<LeftFile> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(m_dbFile), error)) {
        const std::string name = entry.path().filename().string();
        std::error_code statError;
        if (name.starts_with(prefix) && entry.path() != m_file && entry.is_regular_file(statError))
            files.push_back({entry.path(), entry.last_write_time(statError)});
    }
    std::ranges::sort(files, [](const LeftFile& a, const LeftFile& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });

    std::vector<SettingsChange> taken;
    for (const LeftFile& left : files) {
        const int fd = ::open(left.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat status {};
        // Locked: its store still runs, and writes its changes itself. Unlinked: its store
        // removed it between the listing and the lock, with nothing left in it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &status) != 0 || status.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        std::deque<SettingsChange> waiting = waitingChanges(readAll(fd), left.path);
        if (!waiting.empty())
            glimra::logInfo() << "SettingsJournal: taking over " << waiting.size() << " unsaved changes from " << left.path;
        for (SettingsChange& change : waiting) {
            keep(change); // kept here before the other file goes
            taken.push_back(std::move(change));
        }
        ::unlink(left.path.c_str());
        ::close(fd);
    }
    return taken;
}

void SettingsJournal::keep(const SettingsChange& change)
{
    ++m_waiting;
    if (m_fd >= 0 || open())
        append(encodeSettingsChange(change));
}

void SettingsJournal::written()
{
    if (m_waiting > 0)
        --m_waiting;
    if (m_fd < 0)
        return;
    if (m_waiting > 0) {
        append(std::string(writtenLine));
        return;
    }
    // Removed while still locked: a store that opened it meanwhile finds it unlinked, and leaves it.
    ::unlink(m_file.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_file.clear();
}

bool SettingsJournal::open()
{
    std::string name = (folderOf(m_dbFile) / (prefixOf(m_dbFile) + "XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_APPEND | O_CLOEXEC); // mode 0600
    if (fd < 0) {
        glimra::logWarning() << "SettingsJournal: cannot make a file for unsaved changes beside " << m_dbFile << ": "
                             << errnoText();
        return false;
    }
    // Nobody else has the name yet: the lock cannot be refused.
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    m_file = name;
    return true;
}

void SettingsJournal::append(const std::string& line)
{
    std::string bytes = line + '\n';
    std::string_view rest = bytes;
    const off_t before = ::lseek(m_fd, 0, SEEK_END);
    while (!rest.empty()) {
        const ssize_t wrote = ::write(m_fd, rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            glimra::logWarning() << "SettingsJournal: cannot write to " << m_file << ": " << errnoText();
            if (before >= 0)
                (void)::ftruncate(m_fd, before); // no half line for the next one to run into
            return;
        }
        rest.remove_prefix(std::size_t(wrote));
    }
    // On the disk before the caller goes on: a crash right after keeps the change.
    ::fdatasync(m_fd);
}

} // namespace vantor
