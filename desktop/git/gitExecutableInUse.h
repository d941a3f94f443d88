#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

/**
 * The git that readers and writers run, as findGitExecutable chooses it,
 * kept: the stored installations are read once, and again whenever they have
 * changed since (the store's revision tells, without a query) or the git
 * kept can no longer run, so switching the installation in use reaches every
 * open page's next git run. A read waits for another program's lock on the
 * settings database a frame at most (SettingsStore::briefLockWait); when it
 * fails, the git chosen before runs, or the search path's, and the list is
 * read again no sooner than rereadPause later, unless it changes meanwhile.
 * Any thread.
 */
class GitExecutableInUse {
public:
    /** How long the git runs after a failed read go on without reading the installations again. */
    static constexpr std::chrono::seconds rereadPause {5};

    /** `store` may be null (the search path's git); it must outlive this. */
    explicit GitExecutableInUse(vantor::SettingsStore* store);

    /** Empty when there is no git. */
    std::filesystem::path path();

private:
    using Clock = std::chrono::steady_clock;

    /** The git chosen from the installations of `revision`, or what stands in for it when they cannot be read. */
    std::filesystem::path choose(std::uint64_t revision, const std::filesystem::path& before);
    /** Keeps `chosen` for the runs to come: read from the list of `revision`, or standing in for it. */
    void keep(std::uint64_t revision, const std::filesystem::path& chosen, bool fromTheList);

    vantor::SettingsStore* m_store;
    std::mutex m_mutex;
    std::filesystem::path m_path;
    std::optional<std::uint64_t> m_revision;       // of the list `m_path` was chosen from
    std::optional<std::uint64_t> m_unreadRevision; // of the list that could not be read; `m_path` stands in
    Clock::time_point m_rereadAfter;               // of the list of m_unreadRevision
};

} // namespace vantor::desktop
