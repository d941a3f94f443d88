#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantor::desktop {

/** What the changes page knows of one changed path, merged from the staged and unstaged lists. */
struct FileStatusInfo {
    int state = 0;       // 0 only unstaged changes, 1 staged and unstaged, 2 only staged
    char status = ' ';   // the letter of the list that holds it; the unstaged one for state 1
    bool conflicted = false;
    bool untracked = false;
    int added = 0;
    int removed = 0;
    std::optional<std::uint64_t> largeSize; // too large for its lines to be counted: its size
    bool binary = false;
    std::string oldPath; // source of a staged rename, else empty
};

/** One item of the working tree that stands for a path (a folder placeholder has none). */
struct TreeEntry {
    enum Kind : int { File = 0, Folder = 1, Ignored = 2 };
    std::string path;     // relative to the top folder; a folder's ends with '/'
    int kind = File;
    char status = 0;      // letter of a changed tracked file, else 0
    int checkState = 0;   // 0 unchecked, 1 mixed, 2 checked
    bool untracked = false; // as the last status has it (also inside a folder it lists as untracked)
    bool childrenLoaded = false;
    bool loadingChildren = false;
    std::uint64_t listingSerial = 0; // folder: the listing of it that counts, the last one started
};

} // namespace vantor::desktop
