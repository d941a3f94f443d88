#pragma once

#include <string>

namespace vantor::desktop {

/** One child of a working-tree folder (GitRepoLoader::listDirChildren). */
struct DirEntry {
    std::string path;       // relative to the working tree; a folder's ends with '/'
    std::string name;       // the name inside the listed folder; a folder's ends with '/'
    bool isDir = false;
    bool ignored = false;   // found by the listing of ignored paths
    bool untracked = false; // found by a listing of untracked (or ignored) paths
};

} // namespace vantor::desktop
