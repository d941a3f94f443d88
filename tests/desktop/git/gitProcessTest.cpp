#include "desktop/git/gitProcess.h"

#include "common/textHelpers.h"
#include "desktop/git/errorOutput.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace vantor::desktop;
namespace asio = boost::asio;

namespace {

/** A pipe whose read end a drain reads on `io`, and whose write end the test feeds. */
class PipeFixture {
public:
    PipeFixture()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        m_readEnd.emplace(io, fds[0]);
        m_writeFd = fds[1];
    }
    ~PipeFixture() { closeWriteEnd(); }

    asio::readable_pipe& readEnd() { return *m_readEnd; }

    /** Writes `bytes` and lets the drain consume them before returning, so each call is one read. */
    void feed(std::string_view bytes)
    {
        ASSERT_EQ(::write(m_writeFd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        io.poll();
    }

    void closeWriteEnd()
    {
        if (m_writeFd >= 0)
            ::close(m_writeFd);
        m_writeFd = -1;
    }

    /** Writes `bytes` from another thread (they may exceed the pipe's capacity), then closes. */
    std::jthread writeAndClose(std::string bytes)
    {
        int fd = std::exchange(m_writeFd, -1);
        return std::jthread([fd, bytes = std::move(bytes)] {
            // A drain that stops early closes its end: get EPIPE here instead of dying of SIGPIPE.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            std::size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }

    asio::io_context io;

private:
    std::optional<asio::readable_pipe> m_readEnd;
    int m_writeFd = -1;
};

struct Outcome {
    std::optional<boost::system::error_code> error;
    std::exception_ptr exception;
};

template<typename Awaitable>
void spawnInto(asio::io_context& io, Awaitable task, Outcome& outcome)
{
    asio::co_spawn(io, std::move(task), [&outcome](std::exception_ptr e, boost::system::error_code error) {
        outcome.exception = e;
        if (!e)
            outcome.error = error;
    });
}

/** How the drain `drainOf(pipe)` makes ends when another thread writes `written` bytes into the pipe and closes it. */
template<typename MakeDrain>
Outcome drainWritten(std::size_t written, MakeDrain drainOf)
{
    PipeFixture pipe;
    Outcome outcome;
    spawnInto(pipe.io, drainOf(pipe.readEnd()), outcome);
    auto writer = pipe.writeAndClose(std::string(written, 'y'));
    pipe.io.run();
    pipe.readEnd().close(); // unblocks the writer when the drain stopped early
    return outcome;
}

/** How the drain `drainOf(pipe)` ends when `chunks` arrive, one read each, and the pipe is closed. */
template<typename MakeDrain>
Outcome drainChunks(const std::vector<std::string>& chunks, MakeDrain drainOf)
{
    PipeFixture pipe;
    Outcome outcome;
    spawnInto(pipe.io, drainOf(pipe.readEnd()), outcome);
    for (const auto& chunk : chunks)
        pipe.feed(chunk);
    pipe.closeWriteEnd();
    pipe.io.run();
    return outcome;
}

} // namespace

TEST(DrainPipeToLines, CutsLinesAtCrAndLfAcrossReads)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<std::string> chunks; // each chunk arrives as one read
        Lines lines;
    };
    const Case cases[] = {
        { "LF", { "one\ntwo\n" }, { "one", "two" } },
        { "CR LF", { "one\r\ntwo\r\n" }, { "one", "two" } },
        { "CR LF split between reads", { "one\r", "\ntwo\r", "\n" }, { "one", "two" } },
        { "line split between reads", { "Rec", "eiving", " objects\n" }, { "Receiving objects" } },
        { "progress rewritten with CR", { "Counting:  10%\rCounting:  50%\rCounting: 100%, done.\n" },
          { "Counting:  10%", "Counting:  50%", "Counting: 100%, done." } },
        { "no terminator at the end", { "first\nlast" }, { "first", "last" } },
        { "only terminators", { "\r\n\n\r", "\r\n" }, {} },
        { "blank lines dropped", { "a\n\n\nb\n" }, { "a", "b" } },
        { "NUL bytes kept", { std::string("a\0b\n", 4) }, { std::string("a\0b", 3) } },
        { "nothing", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        const Outcome outcome = drainChunks(c.chunks, [&](asio::readable_pipe& pipe) {
            return drainPipeToLines(pipe, [&](std::string line) { lines.push_back(std::move(line)); });
        });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(outcome.error, asio::error::eof);
    }
}

namespace {

/** An ErrorLine's facts, comparable. */
struct LineFacts {
    std::string text;
    std::uint64_t bytes;
    std::uint64_t endsBefore;
    bool rewritesLast;
    bool operator==(const LineFacts&) const = default;
};

void PrintTo(const LineFacts& line, std::ostream* out)
{
    *out << "{\"" << line.text.substr(0, 40) << "\" (" << line.text.size() << " bytes), " << line.bytes << ", "
         << line.endsBefore << ", " << line.rewritesLast << "}";
}

ErrorLineHandler collectFacts(std::vector<LineFacts>& lines)
{
    return [&lines](ErrorLine line) { lines.push_back({ std::move(line.text), line.bytes, line.endsBefore, line.rewritesLast }); };
}

} // namespace

// Lines of error output come with what the words of a failure need: whether a
// terminal would show a line in the place of the one before (only carriage
// returns between them), and the bytes written for it.
TEST(DrainPipeToErrorLines, SaysWhatEachLineWasWrittenWith)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks; // each chunk arrives as one read
        std::vector<LineFacts> lines;
    };
    const Case cases[] = {
        { "lines a line feed ends", { "one\ntwo\n" }, { { "one", 3, 0, false }, { "two", 3, 1, false } } },
        { "progress rewritten with CR", { "Cleaning up: 491/500\rCleaning up: 500/500\n" },
          { { "Cleaning up: 491/500", 20, 0, false }, { "Cleaning up: 500/500", 20, 1, true } } },
        { "CR LF ends a line, split between reads too", { "one\r", "\ntwo\r\n" },
          { { "one", 3, 0, false }, { "two", 3, 2, false } } },
        { "blank lines between", { "a\n\r\n\nb" }, { { "a", 1, 0, false }, { "b", 1, 4, false } } },
        { "a CR before the first line rewrites nothing", { "\rfirst" }, { { "first", 5, 1, false } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineFacts> lines;
        const Outcome outcome = drainChunks(c.chunks, [&](asio::readable_pipe& pipe) {
            return drainPipeToErrorLines(pipe, collectFacts(lines));
        });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(outcome.error, asio::error::eof);
    }
}

TEST(DrainPipeToErrorLines, ALineCutCountsTheBytesWrittenForIt)
{
    const std::string head(maxLineBytes, 'h');
    const std::string longLine = head + std::string(3 * maxLineBytes, 't');
    PipeFixture pipe;
    std::vector<LineFacts> lines;
    Outcome outcome;
    spawnInto(pipe.io, drainPipeToErrorLines(pipe.readEnd(), collectFacts(lines)), outcome);
    auto writer = pipe.writeAndClose(longLine + "\rnext");
    pipe.io.run();
    EXPECT_EQ(lines, (std::vector<LineFacts> { { head + std::string(vantor::cutMarker), longLine.size(), 0, false },
                                               { "next", 4, 1, true } }));
}

TEST(DrainPipeToLines, ReadsAndDropsOutputWithoutAHandler)
{
    PipeFixture pipe;
    Outcome outcome;
    spawnInto(pipe.io, drainPipeToLines(pipe.readEnd(), {}), outcome);
    auto writer = pipe.writeAndClose(std::string(300000, 'x') + "\n");
    pipe.io.run();
    EXPECT_EQ(outcome.error, asio::error::eof);
}

TEST(DrainPipeToLines, AnExceptionFromTheHandlerEndsTheDrain)
{
    PipeFixture pipe;
    Outcome outcome;
    int calls = 0;
    spawnInto(pipe.io, drainPipeToLines(pipe.readEnd(), [&](std::string) {
        ++calls;
        throw std::runtime_error("handler failed");
    }), outcome);
    pipe.feed("a\nb\nc\n");
    pipe.closeWriteEnd();
    pipe.io.run();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(outcome.exception);
    EXPECT_THROW(std::rethrow_exception(outcome.exception), std::runtime_error);
}

TEST(DrainPipeToLines, AnEndlessLineKeepsItsHeadAndSaysItWasCut)
{
    // A line many times the limit, arriving over many reads, then a normal line.
    std::string head(maxLineBytes, 'h');
    std::string endless = head + std::string(5 * maxLineBytes, 't') + "\nnext\n";
    PipeFixture pipe;
    std::vector<std::string> lines;
    std::size_t largestLine = 0;
    Outcome outcome;
    spawnInto(pipe.io, drainPipeToLines(pipe.readEnd(), [&](std::string line) {
        largestLine = std::max(largestLine, line.capacity());
        lines.push_back(std::move(line));
    }), outcome);
    auto writer = pipe.writeAndClose(endless);
    pipe.io.run();

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], head + std::string(vantor::cutMarker));
    EXPECT_EQ(lines[1], "next");
    EXPECT_LE(largestLine, 2 * maxLineBytes); // the tail, five times as long, was never held
}

TEST(DrainPipe, CapsTheCollectedBytes)
{
    // The cap is larger than one read, so it is reached across several reads.
    constexpr std::size_t cap = 3 * pipeReadChunk + 5;
    struct Case {
        const char* name;
        std::string initial;
        std::size_t written;
        boost::system::error_code error;
        std::size_t collected;
    };
    const Case cases[] = {
        { "exactly the cap", "", cap, asio::error::eof, cap },
        { "one byte over", "", cap + 1, asio::error::message_size, cap + 1 },
        { "far over", "", 2 * cap, asio::error::message_size, cap + 1 },
        { "the cap counts what out held", "12345", cap - 5, asio::error::eof, cap },
        { "held plus output one over", "123456", cap - 5, asio::error::message_size, cap + 1 },
        { "empty output", "kept", 0, asio::error::eof, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = c.initial;
        const Outcome outcome = drainWritten(c.written, [&](asio::readable_pipe& pipe) { return drainPipe(pipe, out, cap); });
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(out.size(), c.collected);
        EXPECT_TRUE(out.starts_with(c.initial));
    }
}

// The error output is counted, not collected: however much is written, the
// drain reads it to its end, keeping little of it.
TEST(DrainErrorPipe, ReadsAnyAmountToItsEndKeepingItsEnds)
{
    for (const std::size_t written : { std::size_t(0), std::size_t(5), 100 * pipeReadChunk + 5 }) {
        SCOPED_TRACE(written);
        ErrorOutput out(100);
        const Outcome outcome = drainWritten(written, [&](asio::readable_pipe& pipe) { return drainErrorPipe(pipe, out); });
        EXPECT_EQ(outcome.error, asio::error::eof);
        EXPECT_EQ(out.written(), written);
        EXPECT_LT(out.text().size(), 300u);
    }
}

TEST(DrainPipe, ACancelledReadEndsWithOperationAborted)
{
    PipeFixture pipe;
    std::string out;
    Outcome outcome;
    asio::cancellation_signal cancel;
    asio::co_spawn(pipe.io, drainPipe(pipe.readEnd(), out, 1000),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e, boost::system::error_code error) {
                       outcome.exception = e;
                       outcome.error = error;
                   }));
    pipe.feed("partial");
    cancel.emit(asio::cancellation_type::terminal);
    pipe.io.run();
    EXPECT_FALSE(outcome.exception);
    EXPECT_EQ(outcome.error, asio::error::operation_aborted);
    EXPECT_EQ(out, "partial");
}
