#pragma once

// What the benchmark programs share for their fixtures: files that are written
// whole or reported, and git work that ends within a limit. A benchmark whose
// fixture cannot be made, or whose wait runs out, is skipped with the reason
// and the program goes on with the next: a full disk must never leave a
// benchmark waiting for files that were never written.

#include <benchmark/benchmark.h>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vantor::bench {

/** How long any one wait of a benchmark may take before the benchmark is skipped. */
inline constexpr std::chrono::minutes waitLimit { 5 };

/**
 * The folder for temporary files: $TMPDIR, else /tmp. Not checked here, unlike
 * std::filesystem::temp_directory_path, whose refusal does not say which
 * folder it refused: writing there fails naming the file instead.
 */
inline std::filesystem::path temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

/** Writes `text` to `file`, making its folders; throws std::runtime_error naming the file when it cannot be written whole. */
inline void writeFixtureFile(const std::filesystem::path& file, std::string_view text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
}

/** Skips the benchmark with `reason`; the caller returns (or breaks out of its loop) at once. */
inline void skip(benchmark::State& state, const std::string& reason)
{
    state.SkipWithError(reason.c_str());
}

/**
 * Runs `make`, which builds a fixture (and may throw); false, after skipping
 * the benchmark with what it threw, when it failed.
 */
template<typename Make>
bool fixtureMade(benchmark::State& state, Make&& make)
{
    try {
        make();
        return true;
    } catch (const std::exception& error) {
        skip(state, std::string("the fixture could not be made: ") + error.what());
        return false;
    }
}

/**
 * Runs `io` until it runs out of work, at most `limit`; false when the limit
 * came first (its work is left unfinished). Makes `io` ready to run again.
 */
inline bool runWithin(boost::asio::io_context& io, std::chrono::steady_clock::duration limit = waitLimit)
{
    io.run_for(limit);
    const bool finished = io.stopped();
    io.restart();
    return finished;
}

/** Runs `task` on an event loop of its own, at most `limit`: its value, or none when it threw or ran out of time. */
template<typename T>
std::optional<T> finishWithin(boost::asio::awaitable<T> task, std::chrono::steady_clock::duration limit = waitLimit)
{
    boost::asio::io_context io;
    std::optional<T> value;
    boost::asio::co_spawn(io, std::move(task), [&value](std::exception_ptr error, T result) {
        if (!error)
            value = std::move(result);
    });
    if (!runWithin(io, limit))
        return std::nullopt;
    return value;
}

} // namespace vantor::bench
