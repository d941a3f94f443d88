#pragma once

#include "desktop/git/gitError.h"
#include "desktop/loader/gitRepoLoader.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/logCapture.h"

#include <cstdlib>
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
