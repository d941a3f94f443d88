#include "desktop/pathCheck/pathWalk.h"

#include "common/mountPoints.h"
#include "common/pathCheckProgress.h"
#include "common/uniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

namespace {

/** As the kernel allows (MAXSYMLINKS). */
constexpr int maxLinks = 40;
/** Records a check may write: well within a pipe's buffer, so a write never waits for its reader. */
constexpr int maxRecords = 1000;

/** The names of `text` in order. */
std::deque<std::string> namesOf(std::string_view text)
{
    std::deque<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t slash = std::min(text.find('/', at), text.size());
        if (slash > at)
            names.emplace_back(text.substr(at, slash - at));
        at = slash + 1;
    }
    return names;
}

/** The type and mount of an entry opened with O_PATH, as the kernel has them: no share is asked to refresh them. */
std::optional<struct statx> cachedAbout(int entry)
{
    struct statx about {};
    if (::statx(entry, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MNT_ID, &about) != 0)
        return std::nullopt;
    return about;
}

std::optional<std::string> linkTarget(int link)
{
    std::string target(4096, '\0');
    const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    target.resize(std::size_t(length));
    return target;
}

/**
 * Writes a record whenever the walk reaches another file system than the
 * last one it wrote, and waits for the go-ahead after it when paced.
 */
class FileSystemReporter {
public:
    FileSystemReporter(int progress, int pace)
        : m_progress(progress)
        , m_pace(pace)
    {
    }

    /** False once the walk is to end, and the check to ask nothing more. */
    bool reached(const struct statx& about)
    {
        if (m_records > 0 && (about.stx_mask & STATX_MNT_ID) && about.stx_mnt_id == m_mountId)
            return true;
        m_mountId = (about.stx_mask & STATX_MNT_ID) ? about.stx_mnt_id : 0;
        std::string fileSystem = fileSystemOf(about);
        if (m_records > 0 && fileSystem == m_fileSystem)
            return true; // another mount of the same file system: a folder of it bound elsewhere
        if (++m_records > maxRecords)
            return false;
        const std::string record = encodePathCheckProgress({ fileSystem });
        [[maybe_unused]] const ssize_t written = ::write(m_progress, record.data(), record.size());
        m_fileSystem = std::move(fileSystem);
        return m_pace < 0 || goAheadCame();
    }

private:
    /** The device of the mount as the mount table names it, which every mount of one file system shares. */
    std::string fileSystemOf(const struct statx& about)
    {
        if (about.stx_mask & STATX_MNT_ID) {
            const Mount* mount = mountNumbered(m_mounts, about.stx_mnt_id);
            if (!mount) {
                m_mounts = readMountTable(); // mounted since it was read
                mount = mountNumbered(m_mounts, about.stx_mnt_id);
            }
            if (mount)
                return mount->device;
        }
        return std::to_string(about.stx_dev_major) + ":" + std::to_string(about.stx_dev_minor);
    }

    bool goAheadCame() const
    {
        char said = 0;
        ssize_t got;
        while ((got = ::read(m_pace, &said, 1)) < 0 && errno == EINTR) {
        }
        return got == 1 && said == pathCheckGoAhead;
    }

    int m_progress;
    int m_pace;
    std::vector<Mount> m_mounts;
    std::uint64_t m_mountId = 0;  // of the entry last reached
    std::string m_fileSystem;     // the last one written, once there is one
    int m_records = 0;
};

UniqueFd openFolder(const char* path) { return UniqueFd(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC)); }

} // namespace

bool walkPath(const std::filesystem::path& path, int progress, int pace)
{
    const std::string& text = path.native();
    if (text.empty())
        return true;
    FileSystemReporter reporter(progress, pace);
    // Each end of the walk where the path leads nowhere goes on: the questions after it meet the same.
    UniqueFd folder = openFolder(text.front() == '/' ? "/" : ".");
    const auto start = folder.get() < 0 ? std::nullopt : cachedAbout(folder.get());
    if (!start)
        return true;
    if (!reporter.reached(*start))
        return false;
    std::deque<std::string> names = namesOf(text);
    for (int links = 0; !names.empty();) {
        const std::string name = std::move(names.front());
        names.pop_front();
        // The step that may wait: the name is looked up on the folder's file system, reported before.
        UniqueFd entry(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        const auto about = entry.get() < 0 ? std::nullopt : cachedAbout(entry.get());
        if (!about)
            return true;
        if (!reporter.reached(*about))
            return false;
        if (S_ISLNK(about->stx_mode)) {
            const auto target = ++links > maxLinks ? std::nullopt : linkTarget(entry.get());
            if (!target || target->empty())
                return true;
            if (target->front() == '/') {
                folder = openFolder("/");
                const auto root = folder.get() < 0 ? std::nullopt : cachedAbout(folder.get());
                if (!root)
                    return true;
                if (!reporter.reached(*root))
                    return false;
            }
            std::deque<std::string> through = namesOf(*target);
            names.insert(names.begin(), through.begin(), through.end());
            continue;
        }
        if (!S_ISDIR(about->stx_mode))
            return true; // nothing lies beyond a file
        folder = std::move(entry);
    }
    return true;
}

} // namespace vantor::desktop
