#pragma once

#include "desktop/git/gitError.h"
#include "desktop/loader/gitRepoLoader.h"
#include "glimra/common/logging.h"
#include "tests/support/gitTest.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace vantor::testing {

/** Runs one task on a local io_context until it ends; rethrows what it threw. */
template<typename T>
T runTask(boost::asio::awaitable<T> task)
{
    boost::asio::io_context io;
    std::optional<T> result;
    std::exception_ptr error;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr thrown, T value) {
        error = thrown;
        if (!thrown)
            result.emplace(std::move(value));
    });
    io.run();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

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

/** Sends the log to a file for the rest of the test; text() ends logging and reads it. */
class LogCapture {
public:
    explicit LogCapture(const std::filesystem::path& file)
        : m_file(file)
    {
        glimra::setupLogging({"file", "trace", file.string()});
    }
    ~LogCapture()
    {
        if (!m_stopped)
            glimra::shutdownLogging();
    }
    std::string text()
    {
        if (!m_stopped)
            glimra::shutdownLogging();
        m_stopped = true;
        std::ifstream in(m_file);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    std::filesystem::path m_file;
    bool m_stopped = false;
};

/** A real loader on the sandbox's git. */
class LoaderTest : public GitTest {
protected:
    desktop::GitRepoLoader loader{gitOnPath(), {}};

    template<typename T>
    T run(boost::asio::awaitable<T> task)
    {
        return runTask(std::move(task));
    }
};

} // namespace vantor::testing
