/*
 * Spawns a child with its three standard streams on pipes, feeds and drains them from one poll
 * loop, then reaps it. A Pipe end set to -1 counts as closed, and the loop polls just the ends
 * still open. It runs until both outputs reach end of file, so a grandchild that inherited one
 * keeps runProcess() blocked after the child has exited.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantor::testing {

namespace {

// Without '=', find gives npos and the whole entry is the name, which is how a bare NAME matches
// the variable it removes.
std::string_view nameOf(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        // Close-on-exec keeps the original descriptors out of the child. If it inherited the write
        // end of its own input, it would never see end of file there.
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

} // namespace

// With A=1 and B=2 set, extras "A=3" and "B" give just A=3: both old entries are dropped, and the
// bare name is not added back.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const auto& extra : extraEnv)
            replaced = replaced || nameOf(extra) == nameOf(entry);
        if (!replaced)
            result.emplace_back(entry);
    }
    for (const auto& extra : extraEnv)
        if (extra.find('=') != std::string::npos)
            result.push_back(extra);
    return result;
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::filesystem::path& workingDirectory,
                         const std::vector<std::string>& extraEnv,
                         std::string_view input)
{
    if (argv.empty())
        throw std::invalid_argument("runProcess: empty argument list");

    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lack the close-on-exec flag, so these three survive into the
    // program.
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The pointer array built below borrows from these strings, so they must outlive the spawn
    // call.
    auto envStrings = mergedEnvironment(extraEnv);
    std::vector<char*> env;
    for (auto& e : envStrings)
        env.push_back(e.data());
    env.push_back(nullptr);

    pid_t pid = 0;
    // The error comes back as the return value, not in errno.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));

    // The parent must drop its copies of the child's ends: while it held a write end, reading that
    // output would never reach end of file.
    in.closeRead();
    out.closeWrite();
    err.closeWrite();
    if (input.empty())
        in.closeWrite();

    // A child that ignores its input must not make us die of SIGPIPE.
    struct sigaction ignore {}, previous {};
    // The disposition is process-wide, so it is restored after the loop. It is set after the spawn
    // because an ignored signal would stay ignored in the child.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);

    ProcessResult result;
    std::size_t written = 0;
    char buffer[65536];
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out.read >= 0)
            fds[n++] = {out.read, POLLIN, 0};
        if (err.read >= 0)
            fds[n++] = {err.read, POLLIN, 0};
        if (in.write >= 0)
            fds[n++] = {in.write, POLLOUT, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            // A hangup sets revents too, even with no data left, and the read below then returns
            // 0.
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == in.write) {
                ssize_t w = ::write(in.write, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                // A failed write, as when the child closed its input, gives up the rest of the
                // input but goes on collecting output.
                if (w < 0 || written == input.size())
                    in.closeWrite();
                continue;
            }
            ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
            if (r > 0) {
                (fds[i].fd == out.read ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                if (fds[i].fd == out.read)
                    out.closeRead();
                else
                    err.closeRead();
            }
        }
    }
    // A child may close both outputs and still read its input; it needs end of file here, or the
    // wait below could last forever.
    in.closeWrite();
    sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Follows the shell's convention: a child killed by SIGKILL (9) reports 137.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    return result;
}

} // namespace vantor::testing
