#include "desktop/git/gitExecutableInUse.h"

#include "desktop/git/gitProcessRunner.h"
#include "foundation/settingsStore.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitExecutableInUse::GitExecutableInUse(vantor::SettingsStore* store)
    : m_store(store)
{
}

std::filesystem::path GitExecutableInUse::path()
{
    const std::uint64_t revision = m_store ? m_store->gitInstallationsRevision() : 0;
    std::filesystem::path before;
    {
        std::lock_guard lock(m_mutex);
        if (m_revision == revision)
            return m_path;
        before = m_path;
    }
    // Chosen outside the lock: a worker waiting here for the database must not hold up the UI thread.
    std::filesystem::path chosen;
    try {
        chosen = findGitExecutable(m_store);
    } catch (const std::exception& error) {
        // Not kept: the next run reads the list again, once the database can be read.
        glimra::logWarning() << "cannot read the git installations: " << error.what();
        return before.empty() ? findGitExecutable(nullptr) : before;
    }
    std::lock_guard lock(m_mutex);
    if (m_revision != revision) {
        m_path = chosen;
        m_revision = revision;
        if (m_path.empty())
            glimra::logWarning() << "git executable not found";
        else
            glimra::logInfo() << "using git at " << m_path;
    }
    return chosen;
}

} // namespace vantor::desktop
