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
    std::lock_guard lock(m_mutex);
    const std::uint64_t revision = m_store ? m_store->gitInstallationsRevision() : 0;
    if (m_revision == revision)
        return m_path;
    m_path = findGitExecutableDespiteStoreErrors(m_store);
    m_revision = revision;
    if (m_path.empty())
        glimra::logWarning() << "git executable not found";
    else
        glimra::logInfo() << "using git at " << m_path;
    return m_path;
}

} // namespace vantor::desktop
