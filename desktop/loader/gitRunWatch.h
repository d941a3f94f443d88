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

class ChildProcess;

class GitRunWatch {
public:
    /** How long a stopped run gets to end on SIGTERM (git removes its lock files) before SIGKILL. */
    static constexpr std::chrono::milliseconds terminationGrace { 1000 };
    /** How long a killed run may take to end before it counts as one no signal ends. */
    static constexpr std::chrono::milliseconds stopGrace { 1000 };

    struct Run {
        std::uint64_t id = 0;
        pid_t pid = -1; // leads git's process group while the run is noted
        std::filesystem::path repository;
        std::string commandLine; // "git status --porcelain=v2 …" as the loader asked it, without "-C <repository>"
        std::chrono::steady_clock::time_point started;
        std::optional<std::chrono::steady_clock::time_point> stopped; // when stop() ended it (SIGTERM)
        std::optional<std::chrono::steady_clock::time_point> killed;  // when SIGKILL followed, the run still noted
    };

    /** One run, noted from the start of its git to end() or the noted's end. */
    class Noted {
    public:
        /**
         * `git` was just started; it leads a process group of its own (it
         * runs in a session of its own), and outlives the noted. While the
         * runs of `repository` are stopped, it is ended at once, as stop()
         * ends a run.
         */
        Noted(ChildProcess& git, std::filesystem::path repository, const std::vector<std::string>& args);
        ~Noted();
        Noted(const Noted&) = delete;
        Noted& operator=(const Noted&) = delete;

        /**
         * The run is no longer noted: call before git is reaped, so that no
         * stop reaches a process that reused its number. A run that stop()
         * ended and did not kill yet leaves that kill to `git`, at the same
         * time: what git started may outlive it. True when stop() ended it:
         * what it gave is no answer of git's.
         */
        bool end();

    private:
        ChildProcess& m_git;
        std::uint64_t m_id = 0;
    };

    /** The runs noted now, oldest first. */
    static std::vector<Run> running();

    /** Whether `run` is one of `repository`'s. */
    static bool isOf(const Run& run, const std::filesystem::path& repository);

    /**
     * Ends the process group of every run of `repository` noted now, and of
     * each one noted from now on until resume(repository): a page's next read
     * would wait on the same thing again. Marks them stopped. A run ends as
     * git can clean up after itself: SIGTERM now, on which git removes its lock
     * files, and SIGKILL to the group after terminationGrace, whether or not
     * git has ended by then: from a thread of the watch's own while the run
     * is noted, by its ChildProcess once it no longer is. Returns at once (the
     * UI thread stops runs), with how many it ended now.
     */
    static std::size_t stop(const std::filesystem::path& repository);
    /** The pages read `repository` anew: its runs are let run again. */
    static void resume(const std::filesystem::path& repository);
    /** Whether runs of `repository` are stopped as they start; one need not be started. */
    static bool isStopped(const std::filesystem::path& repository);

    /**
     * The runs of `repository` that stop() ended, killed more than stopGrace
     * ago, that a process of their group still holds, waiting in the kernel
     * where no signal reaches it (a file system that stopped answering).
     * Oldest first. Reads /proc.
     */
    static std::vector<Run> unstoppable(const std::filesystem::path& repository);

    /**
     * `onStart` runs on the starting thread each time a run is noted, until
     * the returned handle is dropped: keep it short (post to the UI).
     */
    [[nodiscard]] static std::shared_ptr<void> watchStarts(std::function<void()> onStart);
};

} // namespace vantor::desktop
