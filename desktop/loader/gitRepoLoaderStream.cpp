#include "desktop/loader/gitRepoLoader.h"

#include "desktop/git/errorOutput.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcess.h"
#include "desktop/history/commitBatchAssembler.h"
#include "desktop/loader/gitRepoLoaderSupport.h"
#include "desktop/loader/gitRunWatch.h"
#include "glimra/common/logging.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>
#include <chrono>
#include <stdexcept>

namespace vantor::desktop {

namespace asio = boost::asio;

namespace {

constexpr std::size_t streamBufferReserve = 1048576;
constexpr std::size_t streamCommitReserve = 4096;
constexpr std::size_t flushAboveCommits = 4095;
constexpr std::chrono::nanoseconds flushInterval = std::chrono::milliseconds(100);

/**
 * Reads git's standard output until it ends and feeds it to the assembler.
 * The first commits leave at once, so the table can show rows while git is
 * still writing; after that a batch leaves when more than 4095 commits wait or
 * 100 ms have passed since the last one. Returns the error that ended the
 * reading (end of file normally).
 */
asio::awaitable<boost::system::error_code> streamPipeFeeding(asio::readable_pipe& pipe, CommitBatchAssembler& assembler)
{
    using Clock = std::chrono::steady_clock;
    std::array<char, 65536> buffer{};
    Clock::time_point lastFlush = Clock::now();
    bool flushedOnce = false;
    for (;;) {
        auto [error, count] = co_await pipe.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
        if (count > 0) {
            assembler.feed(std::string_view(buffer.data(), count));
            Clock::time_point now = Clock::now();
            if (assembler.pendingCommits() > 0
                && (!flushedOnce || assembler.pendingCommits() > flushAboveCommits || now - lastFlush >= flushInterval)) {
                assembler.flush();
                flushedOnce = true;
                lastFlush = now;
            }
        }
        if (error) {
            assembler.flush();
            co_return error;
        }
    }
}

} // namespace

GitRepoLoader::Result<void> GitRepoLoader::streamCommits(std::filesystem::path repo, std::optional<std::string> ref,
                                                         std::size_t skip, std::function<void(ParsedCommitBatch)> sink,
                                                         std::vector<std::string> excluded)
{
    return step(repo, {}, [this, repo, ref = std::move(ref), skip, sink = std::move(sink),
                                 excluded = std::move(excluded)]() -> Result<void> {
        std::vector<std::string> args = historyLogArgs(std::nullopt, std::nullopt, std::nullopt);
        if (skip != 0)
            args.push_back("--skip=" + std::to_string(skip));
        // "--all" is the history page's tip: every ref. Any other tip is a revision, never an option.
        std::string tip = ref.value_or("HEAD");
        if (tip == "--all")
            args.push_back(tip);
        args.push_back("--end-of-options");
        if (tip != "--all")
            args.push_back(tip);
        for (const std::string& commit : excluded)
            args.push_back("^" + commit);
        args.push_back("--");

        const std::filesystem::path git = gitPath();
        glimra::logInfo() << "git[" << git << "]: stream log -C " << repo << " skip=" << skip;
        // GIT_FLUSH=0: without it git flushes its output after every commit,
        // which costs about half the throughput on a long history.
        ChildProcess process =
            loader::startGit(co_await asio::this_coro::executor, git, repo, args, loader::argv("GIT_FLUSH=0"));
        GitRunWatch::Noted noted(process, repo, args); // goes before the process: ended before git is reaped
        CommitBatchAssembler assembler(streamBufferReserve, streamCommitReserve, std::move(sink));
        ErrorOutput err;
        const PipeReadEnds ends =
            co_await loader::readGitPipes(process, noted, streamPipeFeeding(process.standardOutput(), assembler),
                                          drainErrorPipe(process.standardError(), err));
        if (ends.cancelled())
            throw boost::system::system_error(asio::error::operation_aborted);
        assembler.finish();
        const bool stopped = noted.end();
        int exitCode = co_await process.wait();
        if (stopped)
            loader::throwStopped(repo, args);
        loader::finishGitRun(exitCode, err.text(), repo, args, loader::UnknownRevision::isError); // never an empty history
        co_return std::expected<void, std::error_code>();
    });
}

} // namespace vantor::desktop
