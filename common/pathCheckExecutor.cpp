#include "common/pathCheckExecutor.h"

#include "common/mountPoints.h"
#include "common/pathCheckProgress.h"
#include "common/pathCheckState.h"
#include "glimra/common/childReaper.h"
#include "glimra/common/processLauncher.h"

#include <boost/asio/post.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

namespace vantor {

namespace {

/** Why a check that ran gave no answer; empty when it exited with 0. */
std::string failureOf(const std::filesystem::path& program, int waitStatus)
{
    const std::string name = program.filename().string();
    if (waitStatus == -1)
        return name + " could not be waited for";
    if (WIFSIGNALED(waitStatus))
        return name + " was killed by signal " + std::to_string(WTERMSIG(waitStatus));
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) != 0)
        return name + " ended with exit code " + std::to_string(WEXITSTATUS(waitStatus));
    return {};
}

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

/**
 * Starts the check program as glimra::startCapturingOutput does (a session of
 * its own, stdout captured, reaped by the reaper), with its standard error on
 * a pipe of its own whose read end goes to `progress`: where the check says
 * how far it has got.
 */
std::expected<pid_t, std::error_code> startCheck(const std::vector<std::string>& arguments, UniqueFd& progress,
                                                 glimra::ChildReaper::OnExit onExit)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return std::unexpected(lastError());
    UniqueFd outputRead(output[0]);
    UniqueFd outputWrite(output[1]);
    int said[2];
    // Neither end waits: the check writes far less than the pipe holds, and its asker reads what is there.
    if (::pipe2(said, O_CLOEXEC | O_NONBLOCK) != 0)
        return std::unexpected(lastError());
    UniqueFd saidRead(said[0]);
    UniqueFd saidWrite(said[1]);

    glimra::LaunchOptions launch;
    launch.searchPath = true;
    launch.newSession = true; // so a kill reaches whatever it started too
    launch.standardOutput = outputWrite.get();
    launch.standardError = saidWrite.get();
    auto pid = glimra::launchProcess(arguments, launch);
    if (!pid)
        return pid;
    glimra::ChildReaper::adopt(*pid, outputRead.release(), std::move(onExit));
    progress = std::move(saidRead);
    return pid;
}

/** What a pipe whose read end does not wait holds now. */
std::string availableIn(int pipe)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; text.size() < (1u << 20) && (got = ::read(pipe, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    return text;
}

} // namespace

void killCheck(pid_t pid)
{
    // Its own session: the group is the check alone. A child the file system holds dies once it is let go.
    if (pid > 0)
        glimra::ChildReaper::signalGroup(pid, SIGKILL);
}

PathCheckExecutor::PathCheckExecutor(std::filesystem::path program, std::size_t maxHeldChecks)
    : m_state(std::make_shared<State>())
{
    m_state->program = std::move(program);
    m_state->maxHeldChecks = maxHeldChecks;
}

PathCheckExecutor::~PathCheckExecutor()
{
    std::vector<pid_t> running;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        for (const auto& check : m_state->unfinished) {
            if (!check->abandoned)
                running.push_back(check->pid);
        }
    }
    // None is waited for: a child the file system holds stays behind until the share answers, on its own.
    for (pid_t pid : running)
        killCheck(pid);
}

std::size_t PathCheckExecutor::waitingChannels() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->waitingChannels;
}

void PathCheckExecutor::State::start(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check,
                                     std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), program.string());
    UniqueFd progress;
    // Reported on the reaper's thread, which may come before the pid is noted below.
    auto pid = startCheck(arguments, progress, [self, check](glimra::ChildReaper::Outcome outcome) {
        self->finish(self, check, outcome.waitStatus, std::move(outcome.output));
    });
    std::lock_guard lock(mutex);
    if (pid) {
        check->pid = *pid;
        check->progress = std::move(progress);
        return;
    }
    check->ended = true;
    std::erase(unfinished, check);
    endWait(check->fileSystem);
    if (check->channel->running == check)
        check->channel->running = nullptr;
    post(self, check->channel, check->generation,
         std::unexpected("cannot start " + program.string() + ": " + pid.error().message()));
}

void PathCheckExecutor::State::finish(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check,
                                      int waitStatus, std::string output)
{
    std::lock_guard lock(mutex);
    check->ended = true;
    std::erase(unfinished, check);
    endWait(check->fileSystem);
    if (check->abandoned)
        return;
    if (check->channel->running == check)
        check->channel->running = nullptr;
    std::string failure = failureOf(program, waitStatus);
    if (failure.empty())
        post(self, check->channel, check->generation, std::move(output));
    else
        post(self, check->channel, check->generation, std::unexpected(std::move(failure)));
}

std::shared_ptr<PathCheckExecutor::Check> PathCheckExecutor::State::abandon(ChannelState& channel)
{
    std::shared_ptr<Check> check = std::exchange(channel.running, nullptr);
    if (!check || check->ended)
        return nullptr;
    check->abandoned = true; // it waits on until the reaper reports its end, which a hung share may put off for ever
    return check;
}

void PathCheckExecutor::State::letGo(const std::shared_ptr<Check>& check)
{
    if (!check)
        return;
    killCheck(check->pid);
    // Once killed it takes no further step: it either ends soon or waits in the kernel on the
    // file system it said it had reached last. Without a word it stays where its place lies.
    const auto progress = lastPathCheckProgress(availableIn(check->progress.get()));
    if (!progress)
        return;
    const std::vector<Mount> mounts = readMountTable();
    const Mount* reached = mountNumbered(mounts, progress->mountId);
    if (!reached)
        return;
    // Where the place's text alone would not lead there (a link, say), the text that led there is
    // noted: later checks of paths below it are to reach that file system too.
    std::optional<std::filesystem::path> leading;
    if (progress->placeLength > 0 && progress->placeLength <= check->place.size()) {
        std::filesystem::path led = normalAbsolute(check->place.substr(0, progress->placeLength));
        const Mount* written = mountHolding(mounts, led);
        if (!written || written->device != reached->device)
            leading = std::move(led);
    }
    std::lock_guard lock(mutex);
    if (check->ended || check->fileSystem == reached->device)
        return;
    ++waitingChecks[reached->device];
    endWait(std::exchange(check->fileSystem, reached->device));
    if (leading)
        leadsTo[*leading] = reached->device;
}

std::string PathCheckExecutor::State::fileSystemOf(const std::filesystem::path& place, const std::vector<Mount>& mounts) const
{
    if (place.empty())
        return {};
    // The deepest text known to lead elsewhere wins over the table: a link's name leads where it leads.
    const std::filesystem::path* leading = nullptr;
    std::string fileSystem;
    for (const auto& [text, leadsThere] : leadsTo) {
        const auto depth = [](const std::filesystem::path& path) { return std::distance(path.begin(), path.end()); };
        if (liesIn(place, text) && (!leading || depth(text) > depth(*leading))) {
            leading = &text;
            fileSystem = leadsThere;
        }
    }
    if (leading)
        return fileSystem;
    const Mount* mount = mountHolding(mounts, place);
    return mount ? mount->device : std::string();
}

void PathCheckExecutor::State::post(const std::shared_ptr<State>& self, const std::shared_ptr<ChannelState>& channel,
                                    std::uint64_t generation, std::expected<std::string, std::string> result)
{
    // Posted under the lock: once the destructor has set `stopping`, nothing reaches the answer
    // executor, whose context may go right after the executor.
    if (stopping || channel->closed || channel->asked != generation)
        return;
    boost::asio::post(channel->answerExecutor, [self, channel, generation, result = std::move(result)]() mutable {
        PathCheckChannel::Answer answer;
        {
            std::lock_guard lock(self->mutex);
            if (channel->closed || channel->asked != generation)
                return;
            self->settle(*channel, generation);
            answer = std::move(channel->answer);
        }
        if (answer)
            answer(std::move(result));
    });
}

std::size_t PathCheckExecutor::State::waitingOn(const std::string& fileSystem) const
{
    const auto waiting = waitingChecks.find(fileSystem);
    return waiting == waitingChecks.end() ? 0 : waiting->second;
}

void PathCheckExecutor::State::endWait(const std::string& fileSystem)
{
    const auto waiting = waitingChecks.find(fileSystem);
    if (waiting == waitingChecks.end() || --waiting->second != 0)
        return;
    waitingChecks.erase(waiting);
    // Nothing waits there any more: the share answers again, or never held a check.
    std::erase_if(leadsTo, [&](const auto& entry) { return entry.second == fileSystem; });
}

void PathCheckExecutor::State::settle(ChannelState& channel, std::uint64_t generation)
{
    if (channel.settled != channel.asked)
        --waitingChannels;
    channel.settled = generation;
}

PathCheckChannel::PathCheckChannel(PathCheckExecutor& executor, boost::asio::any_io_executor answerExecutor)
    : m_executor(executor.m_state)
    , m_channel(std::make_shared<PathCheckExecutor::ChannelState>())
{
    m_channel->answerExecutor = std::move(answerExecutor);
}

PathCheckChannel::~PathCheckChannel()
{
    Answer dropped; // destroyed outside the lock
    std::shared_ptr<PathCheckExecutor::Check> abandoned;
    {
        std::lock_guard lock(m_executor->mutex);
        m_executor->settle(*m_channel, m_channel->asked);
        m_channel->closed = true;
        abandoned = m_executor->abandon(*m_channel);
        dropped = std::move(m_channel->answer);
    }
    m_executor->letGo(abandoned);
}

void PathCheckChannel::ask(const std::filesystem::path& place, std::vector<std::string> arguments, Answer answer)
{
    Answer replaced;
    std::shared_ptr<PathCheckExecutor::Check> abandoned;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_executor->mutex);
        if (m_channel->settled == m_channel->asked)
            ++m_executor->waitingChannels;
        generation = ++m_channel->asked;
        replaced = std::exchange(m_channel->answer, std::move(answer));
        abandoned = m_executor->abandon(*m_channel);
    }
    // Counted where it waits before the new check is weighed: it may be the one that fills a share.
    m_executor->letGo(abandoned);
    // Read from the mount table outside the lock: it asks no file system.
    const std::filesystem::path reaching = place.empty() ? place : normalAbsolute(place);
    const std::vector<Mount> mounts = place.empty() ? std::vector<Mount>() : readMountTable();
    std::shared_ptr<PathCheckExecutor::Check> check;
    {
        std::lock_guard lock(m_executor->mutex);
        std::string fileSystem = m_executor->fileSystemOf(reaching, mounts);
        if (m_executor->stopping) {
            // Nothing runs any more: the request stays unanswered.
        } else if (const std::size_t waiting = m_executor->waitingOn(fileSystem); waiting >= m_executor->maxHeldChecks) {
            // Each check waiting there may be a process the kernel keeps until the share answers: no more of them there.
            m_executor->post(m_executor, m_channel, generation,
                             std::unexpected(std::to_string(waiting)
                                             + " earlier checks still wait for a file system that does not answer"));
        } else {
            check = std::make_shared<PathCheckExecutor::Check>();
            check->channel = m_channel;
            check->generation = generation;
            check->place = place.string();
            check->fileSystem = std::move(fileSystem);
            ++m_executor->waitingChecks[check->fileSystem];
            m_channel->running = check;
            m_executor->unfinished.push_back(check);
        }
    }
    if (check)
        m_executor->start(m_executor, check, std::move(arguments));
}

void PathCheckChannel::cancel()
{
    Answer dropped;
    std::shared_ptr<PathCheckExecutor::Check> abandoned;
    {
        std::lock_guard lock(m_executor->mutex);
        m_executor->settle(*m_channel, m_channel->asked);
        m_channel->settled = ++m_channel->asked;
        abandoned = m_executor->abandon(*m_channel);
        dropped = std::move(m_channel->answer);
    }
    m_executor->letGo(abandoned);
}

bool PathCheckChannel::isWaiting() const
{
    std::lock_guard lock(m_executor->mutex);
    return m_channel->settled != m_channel->asked;
}

} // namespace vantor
