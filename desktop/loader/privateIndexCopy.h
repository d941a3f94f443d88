#pragma once

#include "common/uniqueFd.h"
#include "desktop/loader/indexRefreshGain.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace vantor::desktop {

/**
 * A copy of a repository's index in a folder of its own outside the
 * repository, for a git run (GIT_INDEX_FILE) that refreshes the stats of
 * files touched without change: such a run holds the lock of the copy, never
 * the index's, so ending it leaves nothing in the repository and never fails
 * the user's own git meanwhile. install() then puts what git wrote in the
 * index's place, holding index.lock for a few system calls only, and only
 * while the index is still the one copied: a change a git of the user's made
 * to the index meanwhile is never lost. The folder and all in it go with the
 * object, whichever way the run ended; while it lives the folder is held
 * (flock), so that removeLeftBehind() in another client leaves it alone and
 * takes only what a client that no longer runs left.
 *
 * Only an index that git writes back whole as it read it is copied: a split
 * index, whose entries lie in a shared file beside it, one with fsmonitor
 * data that a run without the repository's fsmonitor would drop, and one
 * with an extension the git in use may not know are left alone.
 *
 * Blocking file work: for a worker thread.
 */
class PrivateIndexCopy {
public:
    /** What install() did. */
    enum class Installed {
        unchanged,    // git refreshed nothing: the index knew every file's stats already
        installed,
        notWorthIt,   // what git refreshed saves less reading than writing the index again costs
        lockTaken,    // index.lock stands: a git writes the index, and its work goes first
        indexChanged, // the index was written since it was copied
        failed,       // the index's folder refused a file: the next load tries again
    };

    struct Outcome {
        Installed installed = Installed::failed;
        /** What the copy git wrote saves the loads after it; nothing when its entries are not the index's. */
        std::optional<IndexRefreshGain> gain;
        std::uint64_t indexBytes = 0; // of the copy git wrote
    };

    /**
     * Copies the index at `index` (regular, not a link, at most
     * `maxBytes`), whose entries name objects by ids of `idBytes`, with its
     * modification time: git compares each entry's time with the index's to
     * tell a file changed in the same tick as the index was written, and a
     * later time would hide such a change. First removes the files a
     * client killed in install() left beside the index. The error says in
     * words why there is no copy.
     */
    static std::expected<PrivateIndexCopy, std::string> make(const std::filesystem::path& index, std::size_t idBytes,
                                                             std::size_t maxBytes = std::size_t(256) << 20);

    /**
     * Removes the private folders of copies in the temporary folder that no
     * running client holds: those of a client killed while it refreshed.
     * Their number.
     */
    static std::size_t removeLeftBehind();

    PrivateIndexCopy(PrivateIndexCopy&& other) noexcept;
    PrivateIndexCopy& operator=(PrivateIndexCopy&&) = delete;
    PrivateIndexCopy(const PrivateIndexCopy&) = delete;
    PrivateIndexCopy& operator=(const PrivateIndexCopy&) = delete;
    ~PrivateIndexCopy();

    /** The copy, for GIT_INDEX_FILE. */
    const std::filesystem::path& path() const { return m_copy; }

    /**
     * When git wrote the copy and what it refreshed is worth it, puts it in
     * the index's place as git's own lock protocol does: prepared beside the
     * index with the time git gave it, then, under index.lock taken only
     * when free, renamed onto the index if that is still the file copied.
     * The index replaced is freed only once index.lock is gone.
     */
    Outcome install() const;

private:
    /** What tells one file from another written at its name. */
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0, changedNanoseconds = 0;

        static Identity of(const struct stat& status);
        bool operator==(const Identity&) const = default;
    };

    PrivateIndexCopy() = default;
    /** Whether `status` is that of the index copied: one written since is never replaced. */
    bool isTheIndexCopied(const struct stat& status) const;
    Installed installPrepared(const std::filesystem::path& prepared) const;

    std::filesystem::path m_index;
    std::filesystem::path m_folder;
    std::filesystem::path m_copy;
    UniqueFd m_folderHeld; // flock on m_folder
    Identity m_original;
    Identity m_copied;
    mode_t m_mode = 0;
    std::size_t m_idBytes = 0;
};

/** "the refreshed index is installed …", "left: index.lock stands …": what install() did, in words for the log. */
std::string installedText(const PrivateIndexCopy::Outcome& outcome);

} // namespace vantor::desktop
