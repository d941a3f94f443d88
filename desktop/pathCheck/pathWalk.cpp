#include "desktop/pathCheck/pathWalk.h"

#include "common/pathCheckProgress.h"
#include "common/uniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::desktop {

namespace {

/** As the kernel allows (MAXSYMLINKS). */
constexpr int maxLinks = 40;
/** Records a check may write: well within a pipe's buffer, so a write never waits for its reader. */
constexpr int maxRecords = 1000;

struct Name {
    std::string text;
    std::size_t placeEnd = 0; // the length of the path's text through the name this one comes from
};

/**
 * The names of `text` in order. Each ends the path's text where it ends, or
 * at `placeEnd` when the text is a link's target: its names come from the link.
 */
std::deque<Name> namesOf(std::string_view text, std::optional<std::size_t> placeEnd)
{
    std::deque<Name> names;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t slash = std::min(text.find('/', at), text.size());
        if (slash > at)
            names.push_back({ std::string(text.substr(at, slash - at)), placeEnd.value_or(slash) });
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

/** Writes a record whenever the walk reaches another mount than the last one it wrote. */
class MountReporter {
public:
    explicit MountReporter(int progress)
        : m_progress(progress)
    {
    }

    /** False once no more records may be written: the walk ends. */
    bool reached(const struct statx& about, std::size_t placeEnd)
    {
        if (!(about.stx_mask & STATX_MNT_ID) || (m_records > 0 && about.stx_mnt_id == m_mountId))
            return true;
        if (++m_records > maxRecords)
            return false;
        m_mountId = about.stx_mnt_id;
        const std::string record = encodePathCheckProgress({ about.stx_mnt_id, placeEnd });
        [[maybe_unused]] const ssize_t written = ::write(m_progress, record.data(), record.size());
        return true;
    }

private:
    int m_progress;
    std::uint64_t m_mountId = 0; // the last one written, once there is one
    int m_records = 0;
};

UniqueFd openFolder(const char* path) { return UniqueFd(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC)); }

} // namespace

void walkPath(const std::filesystem::path& path, int progress)
{
    const std::string& text = path.native();
    if (text.empty())
        return;
    MountReporter reporter(progress);
    UniqueFd folder = openFolder(text.front() == '/' ? "/" : ".");
    const auto start = folder.get() < 0 ? std::nullopt : cachedAbout(folder.get());
    if (!start || !reporter.reached(*start, 0))
        return;
    std::deque<Name> names = namesOf(text, std::nullopt);
    for (int links = 0; !names.empty();) {
        const Name name = std::move(names.front());
        names.pop_front();
        // The step that may wait: the name is looked up on the folder's file system, reported before.
        UniqueFd entry(::openat(folder.get(), name.text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        const auto about = entry.get() < 0 ? std::nullopt : cachedAbout(entry.get());
        if (!about || !reporter.reached(*about, name.placeEnd))
            return;
        if (S_ISLNK(about->stx_mode)) {
            const auto target = ++links > maxLinks ? std::nullopt : linkTarget(entry.get());
            if (!target || target->empty())
                return;
            if (target->front() == '/') {
                folder = openFolder("/");
                const auto root = folder.get() < 0 ? std::nullopt : cachedAbout(folder.get());
                if (!root || !reporter.reached(*root, name.placeEnd))
                    return;
            }
            std::deque<Name> through = namesOf(*target, name.placeEnd);
            names.insert(names.begin(), through.begin(), through.end());
            continue;
        }
        if (!S_ISDIR(about->stx_mode))
            return; // nothing lies beyond a file
        folder = std::move(entry);
    }
}

} // namespace vantor::desktop
