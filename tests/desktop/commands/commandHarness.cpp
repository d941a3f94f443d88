/*
 * Runs a git command to its end inside a test, against real git or a script. runCommand hands the
 * command a runner and drives its coroutine on an event loop made for that one call. realGitRunner
 * supplies a runner that spawns processes; ScriptedGit::runner plays `runs` back and records what
 * each call was given. The scripted runner holds a plain pointer to its ScriptedGit, which must
 * outlive every use of it.
 */
#include "tests/desktop/commands/commandHarness.h"

#include "desktop/git/gitProcessRunner.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace vantor::testing {

namespace asio = boost::asio;
using desktop::GitCommandResult;
using desktop::GitProcessRunner;

GitProcessRunner realGitRunner()
{
    const std::filesystem::path git = desktop::findGitExecutable(nullptr);
    return [git](std::vector<std::string> arguments, std::function<void(std::string)> onLine, desktop::GitRunInput input) {
        return desktop::spawnGitProcess(git, std::move(arguments), nullptr, std::move(onLine), {},
                                        std::move(input.environment), std::move(input.standardInput),
                                        std::move(input.onErrorLine));
    };
}

GitCommandResult runCommand(desktop::IGitRepoCommand& command, const std::filesystem::path& repository, GitProcessRunner runner)
{
    asio::io_context context;
    auto result = asio::co_spawn(context, command.execute(repository, std::move(runner)), asio::use_future);
    context.run();
    // run() returns once the coroutine is done, so get() finds the result ready, or rethrows what
    // the command threw.
    return result.get();
}

GitProcessRunner ScriptedGit::runner()
{
    return [this](std::vector<std::string> arguments, std::function<void(std::string)> onLine,
                  desktop::GitRunInput input) -> asio::awaitable<int> {
        // Read before the push: the first call gets 0 and plays runs[0].
        const std::size_t index = calls.size();
        calls.push_back(std::move(arguments));
        environments.push_back(std::move(input.environment));
        standardInputs.push_back(std::move(input.standardInput));
        if (index >= runs.size())
            co_return 0;
        if (runs[index].whileRunning)
            runs[index].whileRunning();
        for (const std::string& line : runs[index].outputLines) {
            if (onLine)
                onLine(line);
        }
        for (const std::string& line : runs[index].lines) {
            if (input.onErrorLine)
                input.onErrorLine(line);
            else if (onLine)
                onLine(line);
        }
        co_return runs[index].exitCode;
    };
}

} // namespace vantor::testing
