#include "common/pathCheckExecutor.h"

#include "common/mountPoints.h"
#include "common/pathCheckState.h"
#include "glimra/common/capturedOutput.h"
#include "glimra/common/childReaper.h"

#include <boost/asio/post.hpp>

#include <signal.h>
#include <sys/wait.h>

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
    // Reported on the reaper's thread, which may come before the pid is noted below.
    auto pid = glimra::startCapturingOutput(arguments, [self, check](glimra::CapturedOutput outcome) {
        self->finish(self, check, outcome.waitStatus, std::move(outcome.output));
    });
    std::lock_guard lock(mutex);
    if (pid) {
        check->pid = *pid;
        return;
    }
    check->ended = true;
    std::erase(unfinished, check);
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
    if (check->abandoned) {
        if (const auto held = heldChecks.find(check->fileSystem); held != heldChecks.end() && --held->second == 0)
            heldChecks.erase(held);
        return;
    }
    if (check->channel->running == check)
        check->channel->running = nullptr;
    std::string failure = failureOf(program, waitStatus);
    if (failure.empty())
        post(self, check->channel, check->generation, std::move(output));
    else
        post(self, check->channel, check->generation, std::unexpected(std::move(failure)));
}

pid_t PathCheckExecutor::State::abandon(ChannelState& channel)
{
    std::shared_ptr<Check> check = std::exchange(channel.running, nullptr);
    if (!check || check->ended)
        return -1;
    check->abandoned = true;
    ++heldChecks[check->fileSystem]; // until the reaper reports its end, which a hung share may put off for ever
    return check->pid;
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

std::size_t PathCheckExecutor::State::heldOn(const std::string& fileSystem) const
{
    const auto held = heldChecks.find(fileSystem);
    return held == heldChecks.end() ? 0 : held->second;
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
    pid_t abandoned = -1;
    {
        std::lock_guard lock(m_executor->mutex);
        m_executor->settle(*m_channel, m_channel->asked);
        m_channel->closed = true;
        abandoned = m_executor->abandon(*m_channel);
        dropped = std::move(m_channel->answer);
    }
    killCheck(abandoned);
}

void PathCheckChannel::ask(const std::filesystem::path& place, std::vector<std::string> arguments, Answer answer)
{
    // Read from the mount table before the lock: it asks no file system.
    std::string fileSystem;
    if (!place.empty()) {
        const std::vector<Mount> mounts = readMountTable();
        const Mount* mount = mountHolding(mounts, normalAbsolute(place));
        fileSystem = mount ? mount->device : std::string();
    }
    Answer replaced;
    pid_t abandoned = -1;
    std::shared_ptr<PathCheckExecutor::Check> check;
    {
        std::lock_guard lock(m_executor->mutex);
        if (m_channel->settled == m_channel->asked)
            ++m_executor->waitingChannels;
        const std::uint64_t generation = ++m_channel->asked;
        replaced = std::exchange(m_channel->answer, std::move(answer));
        abandoned = m_executor->abandon(*m_channel);
        if (m_executor->stopping) {
            // Nothing runs any more: the request stays unanswered.
        } else if (const std::size_t held = m_executor->heldOn(fileSystem); held >= m_executor->maxHeldChecks) {
            // Each held check is a process the kernel keeps until the share answers: no more of them there.
            m_executor->post(m_executor, m_channel, generation,
                             std::unexpected(std::to_string(held)
                                             + " earlier checks still wait for a file system that does not answer"));
        } else {
            check = std::make_shared<PathCheckExecutor::Check>();
            check->channel = m_channel;
            check->generation = generation;
            check->fileSystem = std::move(fileSystem);
            m_channel->running = check;
            m_executor->unfinished.push_back(check);
        }
    }
    killCheck(abandoned);
    if (check)
        m_executor->start(m_executor, check, std::move(arguments));
}

void PathCheckChannel::cancel()
{
    Answer dropped;
    pid_t abandoned = -1;
    {
        std::lock_guard lock(m_executor->mutex);
        m_executor->settle(*m_channel, m_channel->asked);
        m_channel->settled = ++m_channel->asked;
        abandoned = m_executor->abandon(*m_channel);
        dropped = std::move(m_channel->answer);
    }
    killCheck(abandoned);
}

bool PathCheckChannel::isWaiting() const
{
    std::lock_guard lock(m_executor->mutex);
    return m_channel->settled != m_channel->asked;
}

} // namespace vantor
