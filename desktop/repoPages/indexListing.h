#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * One entry of a git index: a path of the working tree, what git keeps
 * there, and the file's status as git saw it when it wrote or last compared
 * the file (all zero when it never did). git keeps each number in 32 bits.
 */
struct IndexEntry {
    std::uint32_t mode = 0; // 0100644 or 0100755 a file, 0120000 a link, 0160000 a submodule
    std::string objectId;
    std::string path;       // '/'-separated, from the top of the working tree
    std::uint32_t ctimeSeconds = 0;
    std::uint32_t ctimeNanoseconds = 0;
    std::uint32_t mtimeSeconds = 0;
    std::uint32_t mtimeNanoseconds = 0;
    std::uint32_t device = 0;
    std::uint32_t inode = 0;
    std::uint32_t size = 0;

    bool isFile() const { return (mode & 0170000) == 0100000; }
    bool isLink() const { return (mode & 0170000) == 0120000; }
    bool isSubmodule() const { return (mode & 0170000) == 0160000; }

    /**
     * `status` (of the path, not following a link) is the very file git
     * recorded: the same inode, of the same kind, and its size, change and
     * modification times as git saw them, so nobody has written to it,
     * renamed it or put another in its place since. Never for an entry whose
     * file git did not see.
     */
    bool isAsRecorded(const struct stat& status) const;
};

/**
 * Reads "git ls-files --stage --debug" line by line: each entry's line
 * ("100644 <id> 0<TAB><path>", the path quoted when unusual) and the five
 * lines of its status that follow. An entry with its status incomplete, and
 * any other line (a message of git's), are passed over.
 */
class IndexListing {
public:
    void addLine(std::string_view line);

    /** The entries read so far, in git's order. */
    std::vector<IndexEntry> takeEntries();

private:
    void finishEntry();

    std::vector<IndexEntry> m_entries;
    IndexEntry m_entry;
    unsigned m_seen = 0; // which parts of m_entry were read
};

} // namespace vantor::desktop
