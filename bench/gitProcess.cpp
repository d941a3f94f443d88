// Throughput of git output handling: lines per second through drainPipeToLines,
// megabytes of a hook's warnings through a commit's run, and what one spawn of
// git costs, end to end and for the launcher alone.

#include "bench/benchFixture.h"
#include "desktop/git/childProcess.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcess.h"
#include "desktop/git/gitProcessRunner.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <benchmark/benchmark.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace asio = boost::asio;
using namespace vantor::desktop;

namespace {

/** Roughly what `git log` with our history format prints: about 100 bytes a line. */
std::string makeLogText(std::size_t lines)
{
    std::string line = std::string(40, 'a') + '\0' + "Ann Example" + '\0' + "1700000000" + '\0'
        + "Fix the thing that was broken in the parser" + '\0' + std::string(40, 'b') + "\n";
    std::string text;
    text.reserve(line.size() * lines);
    for (std::size_t i = 0; i < lines; ++i)
        text += line;
    return text;
}

void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void BM_DrainPipeToLines(benchmark::State& state)
{
    const std::size_t lineCount = static_cast<std::size_t>(state.range(0));
    const std::string text = makeLogText(lineCount);
    std::size_t delivered = 0;
    std::signal(SIGPIPE, SIG_IGN); // a writer cut short by the wait limit gets EPIPE rather than ending the program
    for (auto _ : state) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe2 failed");
            break;
        }
        asio::io_context io;
        asio::readable_pipe pipe(io, fds[0]);
        std::thread writer(writeAll, fds[1], std::cref(text));
        asio::co_spawn(io, drainPipeToLines(pipe, [&](std::string line) { delivered += line.size() != 0; }),
                       [&](std::exception_ptr error, boost::system::error_code) {
                           if (error)
                               state.SkipWithError("drain failed");
                       });
        const bool drained = vantor::bench::runWithin(io);
        pipe.close(); // a writer still blocked on a full pipe gets EPIPE and ends
        writer.join();
        if (!drained) {
            state.SkipWithError("the drain did not end within the limit");
            break;
        }
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DrainPipeToLines)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpawnGitVersion(benchmark::State& state)
{
    auto git = findGitExecutable(nullptr);
    if (git.empty()) {
        state.SkipWithError("no git on PATH");
        return;
    }
    for (auto _ : state) {
        asio::io_context io;
        int exitCode = -1;
        asio::co_spawn(io, spawnGitProcess(git, { "--version" }, nullptr, {}, {}, {}),
                       [&](std::exception_ptr, int code) { exitCode = code; });
        if (!vantor::bench::runWithin(io) || exitCode != 0) {
            state.SkipWithError("git --version failed or did not end within the limit");
            break;
        }
    }
}
BENCHMARK(BM_SpawnGitVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

/**
 * A commit's hook that writes megabytes of warnings, as a test suite or a
 * linter does: git passes them on as its error output, which the run reads to
 * its end through the handlers a commit gives it (the error sink keeps the
 * failure's words). A stand-in for git writes them: real git would add a
 * commit's own cost.
 */
void BM_SpawnGitWritingErrors(benchmark::State& state)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(state.range(0)) * 1024 * 1024;
    const std::string warning = "src/parser/lexing.c:1207:17: warning: variable \"token\" set but not used "
                                "[-Wunused-but-set-variable]";
    const std::string script = "yes '" + warning + "' | head -n " + std::to_string(bytes / (warning.size() + 1))
        + " >&2; echo 'lint: 3 warnings, no errors' >&2";
    std::string words;
    for (auto _ : state) {
        asio::io_context io;
        int exitCode = -1;
        words.clear();
        asio::co_spawn(io,
                       spawnGitProcess("/bin/sh", { "-c", script }, nullptr, [](std::string) {}, {}, {}, {},
                                       makeGitErrorSink(words)),
                       [&](std::exception_ptr, int code) { exitCode = code; });
        if (!vantor::bench::runWithin(io) || exitCode != 0) {
            state.SkipWithError("the run failed or did not end within the limit");
            break;
        }
    }
    if (!words.ends_with("lint: 3 warnings, no errors"))
        state.SkipWithError("the words do not end with the hook's last line");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SpawnGitWritingErrors)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

asio::awaitable<int> runAndWait(std::filesystem::path program)
{
    auto child = ChildProcess::start(co_await asio::this_coro::executor, program, {}, nullptr);
    co_return co_await child.wait();
}

/** The launcher alone: posix_spawn, pipes, pidfd and the asynchronous wait. */
void BM_SpawnTrue(benchmark::State& state)
{
    for (auto _ : state) {
        asio::io_context io;
        int exitCode = -1;
        asio::co_spawn(io, runAndWait("/bin/true"), [&](std::exception_ptr, int code) { exitCode = code; });
        if (!vantor::bench::runWithin(io) || exitCode != 0) {
            state.SkipWithError("/bin/true failed or did not end within the limit");
            break;
        }
    }
}
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
