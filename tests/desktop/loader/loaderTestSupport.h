#pragma once

#include "desktop/git/gitError.h"
#include "desktop/loader/gitRepoLoader.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/gitTestHelpers.h"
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
 * A stand-in for git in `folder` that writes about `bytes` of warnings on its
 * error output when its arguments hold `subcommand` ("log"), then runs the
 * real git: git as it is whose filter or hook writes much.
 */
inline std::filesystem::path gitWritingWarnings(const std::filesystem::path& folder, std::string_view subcommand,
                                                std::uint64_t bytes)
{
    return writeScript(folder, "git",
                       "case \" $* \" in *\" " + std::string(subcommand) + " \"*) " + writingWarnings(bytes) + ";; esac\n"
                           + "exec '" + gitOnPath().string() + "' \"$@\"\n");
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
