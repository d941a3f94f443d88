#pragma once

#include "desktop/git/gitError.h"
#include "desktop/loader/gitRepoLoader.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/logCapture.h"
#include "tests/support/process.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace vantor::testing {

/** The git that tests run: the first one on PATH. */
inline std::filesystem::path gitOnPath()
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string directory; std::getline(path, directory, ':');) {
        std::filesystem::path candidate = std::filesystem::path(directory) / "git";
        if (!directory.empty() && std::filesystem::exists(candidate))
            return candidate;
    }
    return {};
}

/**
 * A git that writes its error output past errorOutputBound (lowered for the
 * test) while it holds its standard output open: `writer` ends a stand-in's
 * script, after a line that writes its process id into a file.
 */
struct ErrorFlood {
    const char* what;
    const char* writer;
};
inline constexpr std::uint64_t loweredErrorOutputBound = 64 * 1024;
// 3>&1: a copy of the standard output stays open while yes writes to the error output.
inline constexpr ErrorFlood errorFloods[] = {{"without end", "exec yes 3>&1 >&2"},
                                             {"past the bound, then waiting", "head -c 70000 /dev/zero >&2; exec sleep 600"}};

/** Whether `error` says that the run of `command` ("git log") was stopped past loweredErrorOutputBound. */
inline bool saysStoppedPastLoweredBound(const std::error_code& error, std::string_view command)
{
    return error.message().starts_with(std::string(command) + " was stopped: it wrote more than 64 KiB of error output");
}

/** The body of a stand-in for git that writes its process id into `pidFile`, then floods as `flood` says. */
inline std::string floodingGit(const ErrorFlood& flood, const std::filesystem::path& pidFile)
{
    return "echo $$ > '" + pidFile.string() + "'\n" + flood.writer + "\n";
}

/** Whether the stand-in of floodingGit has ended by now. */
inline bool floodingGitEnded(const std::filesystem::path& pidFile)
{
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    return pid > 0 && processEnds(pid, std::chrono::seconds(0));
}

/** A real loader on the sandbox's git. */
class LoaderTest : public GitTest {
protected:
    desktop::GitRepoLoader loader{gitOnPath(), {}};

    template<typename T>
    T run(boost::asio::awaitable<T> task)
    {
        return runSync(std::move(task));
    }
};

} // namespace vantor::testing
