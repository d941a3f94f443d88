#pragma once

// GitRunWatch: the loader's git runs that are running now. Every page reads
// the repository through the loader (history, changes, sidebar, stashes); a
// git that waits on something that never answers (a FIFO where git reads
// HEAD, a share that stopped answering) holds its page's load for ever. The
// window tells the user what waits, and stops a repository's runs when
// asked: those running then and those its pages start after, until they
// read it anew. Any thread.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor::desktop {

class GitRunWatch {
public:
    /** How long a killed run may take to end before it counts as one no signal ends. */
    static constexpr std::chrono::milliseconds stopGrace { 1000 };

    struct Run {
        std::uint64_t id = 0;
        pid_t pid = -1; // leads git's process group while the run is noted
        std::filesystem::path repository;
        std::string commandLine; // "git status --porcelain=v2 …" as the loader asked it, without "-C <repository>"
        std::chrono::steady_clock::time_point started;
        std::optional<std::chrono::steady_clock::time_point> stopped; // when stop() killed it
    };

    /** One run, noted from the start of its git to end() or the noted's end. */
    class Noted {
    public:
        /**
         * `pid` leads the process group of the git just started (it runs in a
         * session of its own). While the runs of `repository` are stopped, it
         * is killed at once.
         */
        Noted(pid_t pid, std::filesystem::path repository, const std::vector<std::string>& args);
        ~Noted();
        Noted(const Noted&) = delete;
        Noted& operator=(const Noted&) = delete;

        /**
         * The run is no longer noted: call before git is reaped, so that no
         * stop reaches a process that reused its number. True when stop()
         * ended it: what it gave is no answer of git's.
         */
        bool end();

    private:
        std::uint64_t m_id = 0;
    };

    /** The runs noted now, oldest first. */
    static std::vector<Run> running();

    /** Whether `run` is one of `repository`'s. */
    static bool isOf(const Run& run, const std::filesystem::path& repository);

    /**
     * Kills the process group of every run of `repository` noted now, and of
     * each one noted from now on until resume(repository): a page's next read
     * would wait on the same thing again. Marks them stopped. Returns how
     * many it killed now.
     */
    static std::size_t stop(const std::filesystem::path& repository);
    /** The pages read `repository` anew: its runs are let run again. */
    static void resume(const std::filesystem::path& repository);
    /** Whether runs of `repository` are stopped as they start; one need not be started. */
    static bool isStopped(const std::filesystem::path& repository);

    /**
     * The runs of `repository` that stop() killed more than stopGrace ago and
     * that a process of their group still holds, waiting in the kernel where
     * no signal reaches it (a file system that stopped answering). Oldest
     * first. Reads /proc.
     */
    static std::vector<Run> unstoppable(const std::filesystem::path& repository);

    /**
     * `onStart` runs on the starting thread each time a run is noted, until
     * the returned handle is dropped: keep it short (post to the UI).
     */
    [[nodiscard]] static std::shared_ptr<void> watchStarts(std::function<void()> onStart);
};

} // namespace vantor::desktop
