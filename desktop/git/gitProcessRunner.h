#pragma once

// The one way the program's git write operations find and start git.

#include <boost/asio/any_io_executor.hpp>
#include "desktop/git/errorLine.h"
#include "desktop/git/gitCredentials.h"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace boost::asio {
class cancellation_signal;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

/**
 * What one git run gets beside its arguments: extra "NAME=value" environment
 * entries, the bytes git reads on its standard input (empty: git reads
 * nothing, as from /dev/null) and, when set, the handler of the lines git
 * writes on its standard error, which then never reach the run's line handler:
 * a command that tells git's messages from its output reads them apart. Made
 * from the entries alone where that is all a run needs.
 */
struct GitRunInput {
    GitRunInput() = default;
    GitRunInput(std::vector<std::string> environment)
        : environment(std::move(environment))
    {
    }
    GitRunInput(std::initializer_list<std::string> environment)
        : environment(environment)
    {
    }

    std::vector<std::string> environment;
    std::string standardInput;
    ErrorLineHandler onErrorLine;
};

/**
 * How a command runs git: called with the arguments after the executable
 * (beginning with "-C" and the repository), a handler for each output line
 * and the run's input (extra environment entries, standard input), it yields
 * git's exit code. The command runner makes one per spawn around
 * spawnGitProcess.
 */
using GitProcessRunner = std::function<boost::asio::awaitable<int>(
    std::vector<std::string> args, std::function<void(std::string)> onLine, GitRunInput input)>;

/** Holds the running child's process id, 0 while none runs. Readable from any thread. */
using GitProcessIdHolder = std::shared_ptr<std::atomic<pid_t>>;

/**
 * The git every part of the program runs: the stored installation marked in
 * use when it names an executable regular file (links followed), else the
 * first stored one that does, else the first executable "git" on PATH; empty
 * when there is none. `store` may be null. Blocks while the settings store
 * answers; errors of the store propagate.
 */
std::filesystem::path findGitExecutable(vantor::SettingsStore* store);

/**
 * findGitExecutable, except that a settings store that cannot be read is
 * logged and leaves the search path's git: a broken settings database must
 * not stop git from working.
 */
std::filesystem::path findGitExecutableDespiteStoreErrors(vantor::SettingsStore* store);


/**
 * Runs git once and hands each output line (standard output and error alike,
 * split at CR and LF, blank lines left out) to `onLine` on the awaiting
 * coroutine's executor, one at a time; those of standard error go to
 * `onErrorLine` instead when it is set, as ErrorLines (drainPipeToErrorLines). Yields the exit code whatever it is;
 * 128 + the signal number when git was killed by a signal.
 *
 * The child gets the environment of every git child (gitChildEnvironment),
 * each `extraEnv` entry replacing every entry beginning with its name.
 * Non-empty credentials reach git only through our
 * askpass helper, which reads them from a private file (AskpassChannel) that
 * exists while the call runs and answers only prompts for their server: they
 * appear in no command line and in no environment.
 *
 * After git exits, the output is read for a short grace period only: a
 * grandchild that keeps a pipe open (an ssh control master) cannot hold the
 * call. Cancelling the await ends git's whole process group (SIGTERM, then
 * SIGKILL) and then throws the operation-aborted error. An exception from
 * `onLine` also ends git, then propagates. However much git, or a program of
 * its such as a hook, writes, it runs until it ends by itself or the call is
 * cancelled, as in a terminal; the handlers keep what they need of the lines.
 * A git that cannot be started throws boost::system::system_error.
 * `pidHolder` (may be null) holds git's process id while it runs, 0 after.
 * git reads `standardInput` on its standard input, from an anonymous file
 * written whole before git starts, so a git that reads nothing or exits
 * early never blocks us on a full pipe; empty, it reads /dev/null. A file
 * that cannot be made or written throws boost::system::system_error.
 */
boost::asio::awaitable<int> spawnGitProcess(std::filesystem::path gitExe, std::vector<std::string> args,
                                            GitProcessIdHolder pidHolder, std::function<void(std::string)> onLine,
                                            GitCredentials credentials, std::vector<std::string> extraEnv,
                                            std::string standardInput = {}, ErrorLineHandler onErrorLine = {});

/**
 * Cancels the spawn bound to `signal` with a terminal cancellation, emitted on
 * `executor`, the executor the spawn runs on (a cancellation must never be
 * emitted from another thread).
 */
void cancelGitProcess(std::shared_ptr<boost::asio::cancellation_signal> signal,
                      const boost::asio::any_io_executor& executor);

/**
 * `text` with the user information of every URL in it ("https://user:secret@host")
 * replaced by "***": everything between "://" and the last '@' before the next
 * '/' or blank, whatever characters a typed password holds.
 */
std::string maskUrlCredentials(std::string_view text);

} // namespace vantor::desktop
