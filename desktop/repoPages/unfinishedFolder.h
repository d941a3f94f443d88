#pragma once

// What a clone or a repository creation leaves behind when it fails: only
// what it made goes again, so nothing the user or another program has is
// ever touched (a clone into an empty folder the user made takes out only
// what it wrote: see ClaimedEmptyFolder).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * True when nothing, not even a dangling link, is at `path`. Asked before git
 * runs; any doubt (the question cannot be answered) says false, so the folder
 * is never claimed.
 */
bool isAbsent(const std::filesystem::path& path);

/**
 * The folder a clone or creation is about to make, and a record of what it
 * made in it. Another program may write into the folder meanwhile: a failure
 * takes back the entries noted, then the folder and the folders above it that
 * were made with it, each only when nothing else is left in it.
 */
class UnfinishedFolder {
public:
    /** Notes, before anything is made, whether `folder` and which folders above it are absent. */
    explicit UnfinishedFolder(std::filesystem::path folder);

    /** Nothing stood at the folder's path: the creation makes it. */
    bool isNew() const { return !m_absent.empty(); }
    const std::filesystem::path& path() const { return m_folder; }

    /** `name`, an entry of the folder (".git", "README.md"), was made by the creation. */
    void noteMade(std::string name);

    /**
     * When the folder is new: removes the entries noted (a folder with all it
     * holds, a link as a link, never followed), then the folder and the
     * folders above it that were absent, innermost first, each only when
     * empty. Does nothing to a folder that was there before. Logged after
     * `who` ("GitRepoCloner"); what cannot be removed stays.
     */
    void takeBack(std::string_view who) const;

private:
    std::filesystem::path m_folder;
    std::vector<std::filesystem::path> m_absent; // the folder, then the absent ones above it, innermost first
    std::vector<std::string> m_made;
};

} // namespace vantor::desktop
