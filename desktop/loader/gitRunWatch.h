#pragma once

// GitRunWatch: the loader's git runs that are running now. Every page reads
// the repository through the loader (history, changes, sidebar, stashes); a
// git that waits on something that never answers (a FIFO where git reads
// HEAD, a share that stopped answering) holds its page's load for ever. The
// window tells the user what waits, and stops those runs when asked. Any
// thread.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantor::desktop {

class GitRunWatch {
public:
    struct Run {
        std::uint64_t id = 0;
        pid_t pid = -1; // leads git's process group while the run is noted
        std::filesystem::path repository;
        std::string commandLine; // "git status --porcelain=v2 …" as the loader asked it, without "-C <repository>"
        std::chrono::steady_clock::time_point started;
    };

    /** One run, noted from the start of its git to end() or the noted's end. */
    class Noted {
    public:
        /** `pid` leads the process group of the git just started (it runs in a session of its own). */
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

    /**
     * Kills the process group of each run in `ids` that is still noted, and
     * marks it stopped. Returns how many were.
     */
    static std::size_t stop(const std::vector<std::uint64_t>& ids);

    /**
     * `onStart` runs on the starting thread each time a run is noted, until
     * the returned handle is dropped: keep it short (post to the UI).
     */
    [[nodiscard]] static std::shared_ptr<void> watchStarts(std::function<void()> onStart);
};

} // namespace vantor::desktop
