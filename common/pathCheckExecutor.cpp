#include "common/pathCheckExecutor.h"

#include "common/mountPoints.h"
#include "common/pathCheckProgress.h"
#include "common/pathCheckState.h"
#include "glimra/common/childReaper.h"
#include "glimra/common/processLauncher.h"
#include "glimra/common/programThread.h"

#include <boost/asio/post.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

extern char** environ;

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

/** Why a check is not run, or not run on: too many wait on the file system it is to reach. */
std::string refusalFor(std::size_t waiting)
{
    // Each check waiting there may be a process the kernel keeps until the share answers: no more of them there.
    return std::to_string(waiting) + " earlier checks still wait for a file system that does not answer";
}

/** Ours, with the check told that its asker paces it. */
std::vector<std::string> pacedEnvironment()
{
    const std::string setting = std::string(pathCheckPacedVariable) + "=";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!std::string_view(*entry).starts_with(setting))
            environment.emplace_back(*entry);
    }
    environment.push_back(setting + "1");
    return environment;
}

struct StartedCheck {
    pid_t pid = -1;
    UniqueFd line;   // our end of its standard input and error
    UniqueFd output; // the read end of its standard output
};

/**
 * Starts the check program in a session of its own, paced, its standard
 * output on a pipe and its standard input and error on a socket. Our ends do
 * not wait; the check's do, so that it waits for each go-ahead.
 */
std::expected<StartedCheck, std::error_code> launchCheck(const std::vector<std::string>& arguments)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return std::unexpected(lastError());
    StartedCheck check { -1, UniqueFd(), UniqueFd(output[0]) };
    UniqueFd outputWrite(output[1]);
    int line[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
        return std::unexpected(lastError());
    check.line = UniqueFd(line[0]);
    UniqueFd lineThere(line[1]);
    for (const UniqueFd* ours : { &check.line, &check.output })
        ::fcntl(ours->get(), F_SETFL, ::fcntl(ours->get(), F_GETFL) | O_NONBLOCK);

    const std::vector<std::string> environment = pacedEnvironment();
    glimra::LaunchOptions launch;
    launch.searchPath = true;
    launch.newSession = true; // so a kill reaches whatever it started too
    launch.standardInput = lineThere.get();
    launch.standardOutput = outputWrite.get();
    launch.standardError = lineThere.get();
    launch.environment = &environment;
    auto pid = glimra::launchProcess(arguments, launch);
    if (!pid)
        return std::unexpected(pid.error());
    check.pid = *pid;
    return check;
}

/**
 * Adds what `pipe` (whose reading does not wait) holds now to `text`, up to
 * 1 MiB; what comes beyond it is read and dropped, so that its writer never
 * waits. False once it has ended.
 */
bool readAvailable(int pipe, std::string& text)
{
    constexpr std::size_t limit = 1u << 20;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipe, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, std::min(std::size_t(got), limit - std::min(limit, text.size())));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

/** The file system `place` (normal and absolute; empty for none) reaches as written. */
std::string fileSystemOf(const std::filesystem::path& place, const std::vector<Mount>& mounts)
{
    const Mount* mount = place.empty() ? nullptr : mountHolding(mounts, place);
    return mount ? mount->device : std::string();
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
    m_state->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_state->watcher = glimra::startThread("path checks", [state = m_state] { state->watch(state); });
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
    m_state->wakeWatcher();
    m_state->watcher.join();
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
    auto started = launchCheck(arguments);
    {
        std::lock_guard lock(mutex);
        if (started) {
            check->pid = started->pid;
            check->line = std::move(started->line);
            check->output = std::move(started->output);
        } else {
            check->ended = true;
            std::erase(unfinished, check);
            uncount(*check);
            if (check->channel->running == check)
                check->channel->running = nullptr;
            post(self, check->channel, check->generation,
                 std::unexpected("cannot start " + program.string() + ": " + started.error().message()));
            return;
        }
    }
    // Its pipes and pid are noted first: the reaper may report its end at once, on its own thread.
    glimra::ChildReaper::adopt(check->pid, -1, [self, check](glimra::ChildReaper::Outcome outcome) {
        self->finish(self, check, outcome.waitStatus);
    });
    wakeWatcher();
}

void PathCheckExecutor::State::finish(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check, int waitStatus)
{
    std::lock_guard lock(mutex);
    check->ended = true;
    std::erase(unfinished, check);
    uncount(*check);
    // All it printed is in the pipe by now; what it started may write on, unheard.
    std::string output = std::move(check->printed);
    if (check->output.get() >= 0)
        readAvailable(check->output.get(), output);
    check->line.reset();
    check->output.reset();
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
    {
        // A check held for ever keeps no descriptor of ours but the reaper's: nothing it says is heard any more.
        std::lock_guard lock(mutex);
        check->stopHearing();
    }
    wakeWatcher();
}

void PathCheckExecutor::State::watch(const std::shared_ptr<State>& self)
{
    for (;;) {
        std::vector<pollfd> watched { { wake.get(), POLLIN, 0 } };
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            for (const auto& check : unfinished) {
                for (const UniqueFd* pipe : { &check->line, &check->output }) {
                    if (pipe->get() >= 0)
                        watched.push_back({ pipe->get(), POLLIN, 0 });
                }
            }
        }
        // Without the eventfd nothing would wake it for a check started or let go: it looks often instead.
        const int timeout = wake.get() < 0 ? 20 : -1;
        while (::poll(watched.data(), watched.size(), timeout) < 0 && errno == EINTR) {
        }
        std::uint64_t wakes = 0;
        (void)!::read(wake.get(), &wakes, sizeof wakes);
        std::vector<pid_t> refused;
        {
            // Each running check is read by its own descriptors, never by a number poll saw: one
            // closed meanwhile may have been given to another.
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            for (const auto& check : unfinished) {
                if (const pid_t pid = hear(self, check); pid > 0)
                    refused.push_back(pid);
            }
        }
        for (pid_t pid : refused)
            killCheck(pid);
    }
}

pid_t PathCheckExecutor::State::hear(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check)
{
    if (check->output.get() >= 0 && !readAvailable(check->output.get(), check->printed))
        check->output.reset(); // all it printed is heard; its end tells the rest
    if (check->line.get() < 0)
        return -1;
    const bool open = readAvailable(check->line.get(), check->said);
    for (const PathCheckProgress& reached : takePathCheckProgress(check->said)) {
        if (reached.fileSystem != check->fileSystem && waitingOn(reached.fileSystem) >= maxHeldChecks) {
            refuse(self, check, reached.fileSystem);
            return check->pid;
        }
        countOn(*check, reached.fileSystem);
        // Counted there now: it may take its next step. A check that stopped listening is past its walk.
        (void)!::send(check->line.get(), &pathCheckGoAhead, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (!open)
        check->line.reset();
    return -1;
}

void PathCheckExecutor::State::refuse(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check,
                                      const std::string& fileSystem)
{
    post(self, check->channel, check->generation, std::unexpected(refusalFor(waitingOn(fileSystem))));
    // It waits for the go-ahead, on no file system, and ends without one once the kill comes or its line is gone.
    uncount(*check);
    if (check->channel->running == check)
        check->channel->running = nullptr;
    check->abandoned = true;
    check->stopHearing();
}

void PathCheckExecutor::State::wakeWatcher() const
{
    const std::uint64_t one = 1;
    (void)!::write(wake.get(), &one, sizeof one);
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

void PathCheckExecutor::State::countOn(Check& check, const std::string& fileSystem)
{
    if (check.counted && check.fileSystem == fileSystem)
        return;
    uncount(check);
    ++waitingChecks[fileSystem];
    check.fileSystem = fileSystem;
    check.counted = true;
}

void PathCheckExecutor::State::uncount(Check& check)
{
    if (!std::exchange(check.counted, false))
        return;
    const auto waiting = waitingChecks.find(check.fileSystem);
    if (waiting != waitingChecks.end() && --waiting->second == 0)
        waitingChecks.erase(waiting);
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
    m_executor->letGo(abandoned);
    // Read from the mount table outside the lock: it asks no file system.
    const std::filesystem::path reaching = place.empty() ? place : normalAbsolute(place);
    const std::vector<Mount> mounts = place.empty() ? std::vector<Mount>() : readMountTable();
    std::shared_ptr<PathCheckExecutor::Check> check;
    {
        std::lock_guard lock(m_executor->mutex);
        // Where its text leads until it says where it has got: a check that says nothing stays counted there.
        std::string fileSystem = fileSystemOf(reaching, mounts);
        if (m_executor->stopping) {
            // Nothing runs any more: the request stays unanswered.
        } else if (const std::size_t waiting = m_executor->waitingOn(fileSystem); waiting >= m_executor->maxHeldChecks) {
            m_executor->post(m_executor, m_channel, generation, std::unexpected(refusalFor(waiting)));
        } else {
            check = std::make_shared<PathCheckExecutor::Check>();
            check->channel = m_channel;
            check->generation = generation;
            m_executor->countOn(*check, fileSystem);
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
