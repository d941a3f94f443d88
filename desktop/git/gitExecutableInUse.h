#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

/**
 * The git a reader runs, as findGitExecutable chooses it, kept current: it is
 * chosen again whenever the stored installations have changed since (the
 * store's revision tells, without a query), so switching the installation in
 * use reaches every open page's next git run. A settings database that cannot
 * be read leaves the git chosen before, or the search path's, for this run
 * only: the next one reads the list again. Any thread.
 */
class GitExecutableInUse {
public:
    /** `store` may be null (the search path's git); it must outlive this. */
    explicit GitExecutableInUse(vantor::SettingsStore* store);

    /** Empty when there is no git. */
    std::filesystem::path path();

private:
    vantor::SettingsStore* m_store;
    std::mutex m_mutex;
    std::optional<std::uint64_t> m_revision; // of the list `m_path` was chosen from
    std::filesystem::path m_path;
};

} // namespace vantor::desktop
