#pragma once

// Helpers shared by the git process tests: driving coroutines on a local
// io_context, fake git scripts, and watching processes end.

#include "tests/support/process.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace vantor::testing {

/** The result of one awaitable run to its end. */
template<typename T>
struct Completion {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

/** Runs `task` on `io` until it ends; `cancel`, when given, is bound to it. */
template<typename T>
Completion<T> runToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> task,
                       boost::asio::cancellation_signal* cancel = nullptr)
{
    Completion<T> completion;
    auto handler = [&completion](std::exception_ptr error, T value) {
        completion.done = true;
        completion.error = error;
        if (!error)
            completion.value = std::move(value);
    };
    if (cancel)
        boost::asio::co_spawn(io, std::move(task), boost::asio::bind_cancellation_slot(cancel->slot(), handler));
    else
        boost::asio::co_spawn(io, std::move(task), handler);
    io.run();
    io.restart();
    return completion;
}

/** Splits a file of NUL-terminated entries (/proc/<pid>/environ, printf '%s\0'). */
inline std::vector<std::string> readNulSeparated(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> entries;
    std::string entry;
    while (std::getline(file, entry, '\0'))
        entries.push_back(entry);
    return entries;
}

/** Sets or removes environment variables and restores them at the end of the scope. */
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

    void set(const std::string& name, const std::string& value)
    {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        save(name);
        ::unsetenv(name.c_str());
    }

private:
    void save(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace vantor::testing
