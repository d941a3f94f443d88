#include "desktop/git/gitExecutableInUse.h"

#include "common/searchPath.h"
#include "desktop/git/gitProcessRunner.h"
#include "foundation/settingsStore.h"
#include "glimra/common/logging.h"

#include <algorithm>

namespace vantor::desktop {

GitExecutableInUse::GitExecutableInUse(vantor::SettingsStore* store)
    : m_store(store)
{
}

std::filesystem::path GitExecutableInUse::path()
{
    const std::uint64_t revision = m_store ? m_store->gitInstallationsRevision() : 0;
    std::filesystem::path kept;
    bool current = false;
    {
        std::lock_guard lock(m_mutex);
        kept = m_path;
        // A list that could not be read is not asked for again at every run: only once it changed, or after a pause.
        current = m_revision == revision || (m_unreadRevision == revision && Clock::now() < m_rereadAfter);
    }
    // Looked at outside the lock, as the list is read: a git uninstalled meanwhile is chosen again.
    if (current && (kept.empty() || isExecutableFile(kept)))
        return kept;
    return choose(revision, kept);
}

std::filesystem::path GitExecutableInUse::choose(std::uint64_t revision, const std::filesystem::path& before)
{
    try {
        // Whoever runs git can go on without the list: another program's lock is not waited out.
        vantor::SettingsStore::LockWaitCap brief(vantor::SettingsStore::briefLockWait);
        std::filesystem::path chosen = findGitExecutable(m_store);
        keep(revision, chosen, true);
        return chosen;
    } catch (const std::exception& error) {
        glimra::logWarning() << "cannot read the git installations: " << error.what();
    }
    // What was chosen before stands in, while it can still run.
    std::filesystem::path standIn = !before.empty() && isExecutableFile(before) ? before : findGitExecutable(nullptr);
    keep(revision, standIn, false);
    return standIn;
}

void GitExecutableInUse::keep(std::uint64_t revision, const std::filesystem::path& chosen, bool fromTheList)
{
    std::lock_guard lock(m_mutex);
    // Revisions only grow: a choice made on an older list never replaces one made on a newer.
    if (std::max(m_revision.value_or(0), m_unreadRevision.value_or(0)) > revision)
        return;
    m_path = chosen;
    if (fromTheList) {
        m_revision = revision;
        m_unreadRevision.reset();
        if (m_path.empty())
            glimra::logWarning() << "git executable not found";
        else
            glimra::logInfo() << "using git at " << m_path;
    } else {
        m_revision.reset();
        m_unreadRevision = revision;
        m_rereadAfter = Clock::now() + rereadPause;
    }
}

} // namespace vantor::desktop
