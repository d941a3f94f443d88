#include "desktop/git/gitProcess.h"

#include "common/textHelpers.h"
#include "desktop/git/errorOutput.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vantor::desktop {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto readResult = asio::as_tuple(asio::use_awaitable);

/** Where the line starting at `data` ends: the first CR or LF, or npos. */
std::size_t lineEnd(std::string_view data)
{
    const char* begin = data.data();
    const void* lf = std::memchr(begin, '\n', data.size());
    std::size_t limit = lf ? static_cast<const char*>(lf) - begin : data.size();
    // CRs are rare (CR LF, progress rewrites), so one memchr per line finds them cheaply.
    if (const void* cr = std::memchr(begin, '\r', limit))
        return static_cast<const char*>(cr) - begin;
    return lf ? limit : std::string_view::npos;
}

/**
 * Cuts what arrives into lines and hands each non-empty one to a `Handler`:
 * its text (the head of a line longer than maxLineBytes), and to an
 * ErrorLineHandler also the bytes it was written with and the line ends that
 * came before it.
 */
template<typename Handler>
class LineSplitter {
public:
    explicit LineSplitter(Handler& onLine)
        : m_onLine(onLine)
    {
    }

    void feed(std::string_view data)
    {
        while (!data.empty()) {
            std::size_t end = lineEnd(data);
            if (end == std::string_view::npos) {
                appendPending(data);
                return;
            }
            appendPending(data.substr(0, end));
            if (m_pendingBytes != 0)
                deliverPending();
            ++m_endsBefore;
            m_lineFeedBefore = m_lineFeedBefore || data[end] == '\n';
            data.remove_prefix(end + 1);
        }
    }

    void finish()
    {
        if (m_pendingBytes != 0)
            deliverPending();
    }

private:
    // One byte past the limit is kept so that delivery knows the line was longer.
    void appendPending(std::string_view part)
    {
        m_pendingBytes += part.size();
        std::size_t room = maxLineBytes + 1 - std::min(m_pending.size(), maxLineBytes + 1);
        m_pending.append(part.substr(0, room));
    }

    void deliverPending()
    {
        std::string text = std::move(m_pending);
        m_pending.clear(); // a moved-from string is valid but unspecified
        cutText(text, maxLineBytes);
        const std::uint64_t bytes = std::exchange(m_pendingBytes, 0);
        const std::uint64_t endsBefore = std::exchange(m_endsBefore, 0);
        const bool rewritesLast = m_delivered && endsBefore != 0 && !m_lineFeedBefore;
        m_lineFeedBefore = false;
        m_delivered = true;
        if constexpr (std::is_same_v<Handler, ErrorLineHandler>) {
            ErrorLine line(std::move(text));
            line.bytes = bytes;
            line.endsBefore = endsBefore;
            line.rewritesLast = rewritesLast;
            m_onLine(std::move(line));
        } else {
            m_onLine(std::move(text));
        }
    }

    Handler& m_onLine;
    std::string m_pending;
    std::uint64_t m_pendingBytes = 0;
    std::uint64_t m_endsBefore = 0; // since the last line delivered
    bool m_lineFeedBefore = false;  // among them
    bool m_delivered = false;
};

/**
 * Awaits `reading` into `end`; past its cap it throws as well, which makes the
 * reading joined to it with && end too.
 */
asio::awaitable<void> readEndingOtherPastCap(asio::awaitable<boost::system::error_code> reading,
                                             boost::system::error_code& end, bool& passedCap)
{
    end = co_await std::move(reading);
    if (end == asio::error::message_size) {
        passedCap = true;
        throw boost::system::system_error(end);
    }
}

/**
 * Reads the pipe to its end, cutting what arrives into lines for `onLine`
 * (when set) and showing each piece to `keep` (when set) first.
 */
template<typename Handler>
asio::awaitable<boost::system::error_code> readLines(asio::readable_pipe& pipe, Handler onLine,
                                                     const std::function<void(std::string_view)>& keep)
{
    std::array<char, pipeReadChunk> buffer;
    LineSplitter<Handler> splitter(onLine);
    for (;;) {
        auto [error, count] = co_await pipe.async_read_some(asio::buffer(buffer), readResult);
        const std::string_view piece(buffer.data(), count);
        if (keep)
            keep(piece);
        if (onLine)
            splitter.feed(piece);
        if (error) {
            if (onLine)
                splitter.finish();
            co_return error;
        }
    }
}

} // namespace

bool PipeReadEnds::passedCap() const
{
    return output == asio::error::message_size || errors == asio::error::message_size;
}

bool PipeReadEnds::cancelled() const
{
    return !passedCap() && (output == asio::error::operation_aborted || errors == asio::error::operation_aborted);
}

asio::awaitable<PipeReadEnds> readBothPipes(asio::awaitable<boost::system::error_code> output,
                                            asio::awaitable<boost::system::error_code> errors)
{
    // A reading that throws its cancellation, ended between two reads, keeps this end.
    PipeReadEnds ends { asio::error::operation_aborted, asio::error::operation_aborted };
    bool passedCap = false;
    // Named: g++ 12 mishandles temporaries inside an awaited expression.
    auto outputRead = readEndingOtherPastCap(std::move(output), ends.output, passedCap);
    auto errorsRead = readEndingOtherPastCap(std::move(errors), ends.errors, passedCap);
    try {
        co_await (std::move(outputRead) && std::move(errorsRead));
    } catch (...) {
        if (!passedCap)
            throw;
    }
    co_return ends;
}

asio::awaitable<boost::system::error_code>
drainPipe(asio::readable_pipe& pipe, std::string& out, std::size_t maxBytes)
{
    std::array<char, pipeReadChunk> buffer;
    for (;;) {
        // Ask for no more than one byte past the cap, so a large output is not read just to be dropped.
        std::size_t room = buffer.size();
        if (out.size() >= maxBytes)
            room = 1;
        else if (maxBytes - out.size() < room)
            room = maxBytes - out.size() + 1;
        auto [error, count] = co_await pipe.async_read_some(asio::buffer(buffer.data(), room), readResult);
        if (count != 0) {
            out.append(buffer.data(), count);
            if (out.size() > maxBytes)
                co_return asio::error::message_size;
        }
        if (error)
            co_return error;
    }
}

asio::awaitable<boost::system::error_code>
drainErrorPipe(asio::readable_pipe& pipe, ErrorOutput& out, std::function<void(std::string)> onLine)
{
    const std::function<void(std::string_view)> keep = [&out](std::string_view chunk) { out.append(chunk); };
    co_return co_await readLines(pipe, std::move(onLine), keep);
}

asio::awaitable<boost::system::error_code>
readPipe(asio::readable_pipe& pipe, std::function<bool(std::string_view)> take)
{
    std::array<char, pipeReadChunk> buffer;
    for (;;) {
        auto [error, count] = co_await pipe.async_read_some(asio::buffer(buffer), readResult);
        if (!take(std::string_view(buffer.data(), count))) {
            boost::system::error_code ignored;
            pipe.close(ignored);
            co_return boost::system::error_code();
        }
        if (error)
            co_return error;
    }
}

asio::awaitable<boost::system::error_code>
drainPipeToLines(asio::readable_pipe& pipe, std::function<void(std::string)> onLine)
{
    co_return co_await readLines(pipe, std::move(onLine), {});
}

asio::awaitable<boost::system::error_code> drainPipeToErrorLines(asio::readable_pipe& pipe, ErrorLineHandler onLine)
{
    co_return co_await readLines(pipe, std::move(onLine), {});
}

} // namespace vantor::desktop
