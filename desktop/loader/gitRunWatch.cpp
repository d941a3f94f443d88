#include "desktop/loader/gitRunWatch.h"

#include <signal.h>

#include <algorithm>
#include <mutex>

namespace vantor::desktop {

namespace {

struct NotedRun {
    GitRunWatch::Run run;
    bool stopped = false;
};

struct Watch {
    std::mutex mutex;
    std::uint64_t lastId = 0;
    std::vector<NotedRun> runs; // oldest first
    std::vector<std::weak_ptr<std::function<void()>>> watchers;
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

} // namespace

GitRunWatch::Noted::Noted(pid_t pid, std::filesystem::path repository, const std::vector<std::string>& args)
{
    Run run { 0, pid, std::move(repository), commandLineOf(args), std::chrono::steady_clock::now() };
    std::vector<std::shared_ptr<std::function<void()>>> toTell;
    {
        Watch& state = watch();
        std::lock_guard lock(state.mutex);
        m_id = run.id = ++state.lastId;
        state.runs.push_back({ std::move(run), false });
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
    const auto noted = std::ranges::find(state.runs, m_id, [](const NotedRun& run) { return run.run.id; });
    if (noted == state.runs.end())
        return false;
    const bool stopped = noted->stopped;
    state.runs.erase(noted);
    return stopped;
}

std::vector<GitRunWatch::Run> GitRunWatch::running()
{
    Watch& state = watch();
    std::lock_guard lock(state.mutex);
    std::vector<Run> runs;
    runs.reserve(state.runs.size());
    for (const NotedRun& noted : state.runs)
        runs.push_back(noted.run);
    return runs;
}

std::size_t GitRunWatch::stop(const std::vector<std::uint64_t>& ids)
{
    Watch& state = watch();
    std::lock_guard lock(state.mutex);
    std::size_t stopped = 0;
    for (NotedRun& noted : state.runs) {
        if (std::ranges::find(ids, noted.run.id) == ids.end())
            continue;
        // Under the lock: a noted git is not reaped yet, so its group id is still its own.
        if (noted.run.pid > 0)
            ::kill(-noted.run.pid, SIGKILL);
        noted.stopped = true;
        ++stopped;
    }
    return stopped;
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
