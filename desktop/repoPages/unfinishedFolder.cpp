/*
 * Records which folders are absent before a clone or creation starts, and after a failure removes
 * the noted entries and then those folders. The object must be built before anything is made:
 * m_absent, filled only in the constructor, decides whether the folder counts as new and which
 * folders above it takeBack() may remove.
 */
#include "desktop/repoPages/unfinishedFolder.h"

#include "glimra/common/logging.h"

#include <system_error>

namespace vantor::desktop {

namespace fs = std::filesystem;

bool isAbsent(const fs::path& path)
{
    // An unanswered question gives a type other than not_found, hence false.
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

UnfinishedFolder::UnfinishedFolder(fs::path folder)
    : m_folder(std::move(folder))
{
    // "a/b/" names the folder b: its parent is a, not a/b.
    const fs::path named = m_folder.has_filename() ? m_folder : m_folder.parent_path();
    // With only /a present, /a/b/c notes /a/b/c and then /a/b, and stops at /a. The test for a
    // relative path ends the walk at the root.
    for (fs::path at = named; !at.empty() && at.has_relative_path() && isAbsent(at); at = at.parent_path())
        m_absent.push_back(at);
}

void UnfinishedFolder::noteMade(std::string name)
{
    m_made.push_back(std::move(name));
}

void UnfinishedFolder::takeBack(std::string_view who) const
{
    if (!isNew() || isAbsent(m_folder))
        return;
    std::error_code error;
    if (fs::symlink_status(m_absent.front(), error).type() != fs::file_type::directory) {
        glimra::logWarning() << who << ": " << m_folder << " is no longer the folder it made; left as it is";
        return;
    }
    for (const std::string& name : m_made) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            continue; // only an entry of the folder itself
        fs::remove_all(m_absent.front() / name, error);
        if (error)
            glimra::logWarning() << who << ": cannot remove " << (m_absent.front() / name) << ": " << error.message();
    }
    // remove() takes out only an empty folder: what another program wrote there meanwhile stays, and the folder with it.
    for (const fs::path& folder : m_absent) {
        // remove() gives false without an error when the folder is already gone; that counts as
        // done, and the next one out is tried.
        if (fs::remove(folder, error) || !error)
            continue;
        if (error == std::errc::directory_not_empty)
            glimra::logInfo() << who << ": took back what it made in " << m_folder << "; " << folder
                              << " holds what others put there and stays";
        else
            glimra::logWarning() << who << ": cannot remove unfinished " << folder << ": " << error.message();
        // A folder that stays keeps the ones above it from being empty, so they are not tried.
        return;
    }
    glimra::logInfo() << who << ": removed unfinished " << m_folder;
}

} // namespace vantor::desktop
