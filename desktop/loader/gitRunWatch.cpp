#include "desktop/loader/gitRunWatch.h"

#include "common/folderKey.h"
#include "desktop/git/childProcess.h"
#include "desktop/git/processStatus.h"
#include "glimra/common/logging.h"
#include "glimra/common/programThread.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace vantor::desktop {

namespace {

struct Watch {
    std::mutex mutex;
    std::uint64_t lastId = 0;
    std::vector<GitRunWatch::Run> runs; // oldest first
    std::vector<std::filesystem::path> stoppedRepositories; // as folderKey gives them
    std::vector<std::weak_ptr<std::function<void()>>> watchers;
    std::condition_variable terminated; // a run was sent SIGTERM: the killer has a new deadline
    bool killerStarted = false;
};

Watch& watch()
{
    static Watch* const instance = new Watch; // never destroyed: runs may end on workers after exit starts
    return *instance;
}

std::string commandLineOf(const std::vector<std::string>& args)
{
    std::string line = "git";
    for (const std::string& arg : args)
        line += ' ' + arg;
    return line;
}

bool isStoppedLocked(const Watch& state, const std::filesystem::path& repository)
{
    return std::ranges::find(state.stoppedRepositories, folderKey(repository)) != state.stoppedRepositories.end();
}

// Under the lock, as every signal of the watch: a noted git is not reaped yet, so its group id is still its own.
void signalGroup(const GitRunWatch::Run& run, int signal)
{
    if (run.pid > 0)
        ::kill(-run.pid, signal);
}

/** The killer's work: SIGKILL to the noted runs that SIGTERM did not end within the grace. Never returns. */
[[noreturn]] void killLateRuns(Watch& state)
{
    std::unique_lock lock(state.mutex);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> next;
        for (GitRunWatch::Run& run : state.runs) {
            if (!run.stopped || run.killed)
                continue;
            const auto due = *run.stopped + GitRunWatch::terminationGrace;
            if (due <= now) {
                signalGroup(run, SIGKILL);
                run.killed = now;
            } else if (!next || due < *next) {
                next = due;
            }
        }
        if (next)
            state.terminated.wait_until(lock, *next);
        else
            state.terminated.wait(lock);
    }
}

/**
 * Ends `run` as git can clean up after itself: SIGTERM now, SIGKILL from the
 * killer thread after the grace. The grace passes off the calling thread,
 * the UI's when the user clicks Stop. Under the lock.
 */
void terminate(Watch& state, GitRunWatch::Run& run)
{
    signalGroup(run, SIGTERM);
    run.stopped = std::chrono::steady_clock::now();
    if (!state.killerStarted) {
        try {
            glimra::startThread("git run killer", [&state] { killLateRuns(state); }).detach();
            state.killerStarted = true;
        } catch (const std::exception& error) {
            glimra::logWarning() << "GitRunWatch: cannot start the thread that kills stopped runs: " << error.what();
            signalGroup(run, SIGKILL);
            run.killed = run.stopped;
            return;
        }
    }
    state.terminated.notify_one();
}

/**
 * Whether a process of the group led by `leader` waits uninterruptibly in
 * the kernel: after SIGKILL, such a process is one the signal cannot reach.
 */
bool groupWaitsInKernel(pid_t leader)
{
    const ProcessStatus status = processStatus(leader);
    if (status.waitsInKernel())
        return true;
    if (status.state != 'Z')
        return false; // on its way out
    // git has ended; something it started still holds the run's pipes.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        const auto [end, notNumber] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (notNumber != std::errc() || end != name.data() + name.size())
            continue;
        const ProcessStatus member = processStatus(pid);
        if (member.group == leader && member.waitsInKernel())
            return true;
    }
    return false;
}

} // namespace

GitRunWatch::Noted::Noted(ChildProcess& git, std::filesystem::path repository, const std::vector<std::string>& args)
    : m_git(git)
{
    Run run { 0, git.id(), std::move(repository), commandLineOf(args), std::chrono::steady_clock::now(), std::nullopt, std::nullopt };
    std::vector<std::shared_ptr<std::function<void()>>> toTell;
    {
        Watch& state = watch();
        std::lock_guard lock(state.mutex);
        m_id = run.id = ++state.lastId;
        if (isStoppedLocked(state, run.repository))
            terminate(state, run);
        state.runs.push_back(std::move(run));
        std::erase_if(state.watchers, [](const auto& watcher) { return watcher.expired(); });
        for (const auto& watcher : state.watchers) {
            if (auto told = watcher.lock())
                toTell.push_back(std::move(told));
        }
    }
    for (const auto& onStart : toTell)
        (*onStart)();
}

GitRunWatch::Noted::~Noted() { end(); }

bool GitRunWatch::Noted::end()
{
    Watch& state = watch();
    std::lock_guard lock(state.mutex);
    const auto noted = std::ranges::find(state.runs, m_id, &Run::id);
    if (noted == state.runs.end())
        return false;
    const bool stopped = noted->stopped.has_value();
    if (stopped && !noted->killed)
        m_git.killGroupAt(*noted->stopped + terminationGrace);
    state.runs.erase(noted);
    return stopped;
}

std::vector<GitRunWatch::Run> GitRunWatch::running()
{
    Watch& state = watch();
    std::lock_guard lock(state.mutex);
    return state.runs;
}

bool GitRunWatch::isOf(const Run& run, const std::filesystem::path& repository)
{
    return folderKey(run.repository) == folderKey(repository);
}

std::size_t GitRunWatch::stop(const std::filesystem::path& repository)
{
    Watch& state = watch();
    std::lock_guard lock(state.mutex);
    if (!isStoppedLocked(state, repository))
        state.stoppedRepositories.push_back(folderKey(repository));
    std::size_t stopped = 0;
    for (Run& run : state.runs) {
        if (run.stopped || !isOf(run, repository))
            continue;
        terminate(state, run);
        ++stopped;
    }
    return stopped;
}

void GitRunWatch::resume(const std::filesystem::path& repository)
{
    Watch& state = watch();
    std::lock_guard lock(state.mutex);
    std::erase(state.stoppedRepositories, folderKey(repository));
}

bool GitRunWatch::isStopped(const std::filesystem::path& repository)
{
    Watch& state = watch();
    std::lock_guard lock(state.mutex);
    return isStoppedLocked(state, repository);
}

std::vector<GitRunWatch::Run> GitRunWatch::unstoppable(const std::filesystem::path& repository)
{
    const auto killedBefore = std::chrono::steady_clock::now() - stopGrace;
    Watch& state = watch();
    std::lock_guard lock(state.mutex); // while noted, a run's group id cannot pass to another process
    std::vector<Run> runs;
    for (const Run& run : state.runs) {
        if (run.killed && *run.killed <= killedBefore && isOf(run, repository) && groupWaitsInKernel(run.pid))
            runs.push_back(run);
    }
    return runs;
}

std::shared_ptr<void> GitRunWatch::watchStarts(std::function<void()> onStart)
{
    auto watcher = std::make_shared<std::function<void()>>(std::move(onStart));
    Watch& state = watch();
    std::lock_guard lock(state.mutex);
    state.watchers.push_back(watcher);
    return watcher;
}

} // namespace vantor::desktop
