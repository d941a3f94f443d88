#pragma once

// Reading what a child process writes into one pipe. The coroutines run on
// the executor of the coroutine that awaits them (the pipe must have been
// made on it), read in large chunks, and end at the first read error (the end
// of the output included), which they return as a value. A cancellation that
// reaches a pending read ends the reading like any read error; one requested
// before a read begins throws the operation-aborted error. The pipe is held
// by reference and not owned; only readPipe closes it, to stop the child.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/readable_pipe.hpp>
#include <boost/system/error_code.hpp>

#include "desktop/git/errorLine.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vantor::desktop {

class ErrorOutput;

/** Bytes asked for by each read of a pipe. */
inline constexpr std::size_t pipeReadChunk = 64 * 1024;

/** Longest line drainPipeToLines delivers: a longer one keeps its head and ends with cutMarker. */
inline constexpr std::size_t maxLineBytes = 64 * 1024;

/**
 * Appends the pipe's output to `out` (not cleared first). Returns the error
 * that ended the reading, or boost::asio::error::message_size as soon as
 * `out` holds more than `maxBytes` bytes; `out` then holds at most one byte
 * more than the cap.
 */
boost::asio::awaitable<boost::system::error_code>
drainPipe(boost::asio::readable_pipe& pipe, std::string& out, std::size_t maxBytes);

/**
 * Appends the pipe's output to `out`, which keeps only its ends, and hands
 * its lines to `onLine` as drainPipeToLines does, when it is set. Returns the
 * error that ended the reading (end of file normally). However much the
 * child writes, it is read to its end: memory stays bounded, as `out` keeps
 * some kilobytes of it.
 */
boost::asio::awaitable<boost::system::error_code>
drainErrorPipe(boost::asio::readable_pipe& pipe, ErrorOutput& out, std::function<void(std::string)> onLine = {});

/**
 * Hands what arrives on the pipe to `take`, piece by piece, until its end or
 * until `take` wants no more: then the pipe is closed, which stops the child
 * at its next write. Returns the error that ended the reading (end of file
 * normally), none when `take` ended it.
 */
boost::asio::awaitable<boost::system::error_code>
readPipe(boost::asio::readable_pipe& pipe, std::function<bool(std::string_view)> take);

/** How the readings of one child's two output pipes ended (readBothPipes). */
struct PipeReadEnds {
    boost::system::error_code output; // standard output's
    boost::system::error_code errors; // standard error's

    /** A reading passed its cap (message_size, drainPipe's): the child must be stopped, whatever else ended. */
    bool passedCap() const;
    /** A reading was cancelled (operation_aborted), not because the other passed its cap. */
    bool cancelled() const;
};

/**
 * Awaits the readings of one child's standard output and standard error side
 * by side, each returning the error that ended it, as drainPipe does. A
 * reading that passes its cap (message_size) ends the other at once: a child
 * that writes without end to one pipe while it holds the other open would
 * otherwise hold its reader for ever, since it is stopped only once both
 * readings ended. The other's end is then operation_aborted, or the error that
 * had ended it already.
 */
boost::asio::awaitable<PipeReadEnds> readBothPipes(boost::asio::awaitable<boost::system::error_code> output,
                                                   boost::asio::awaitable<boost::system::error_code> errors);

/**
 * Cuts the output into lines as it arrives and moves each non-empty line,
 * without its terminator, into `onLine`. CR and LF both end a line, so CR LF
 * ends one line and each CR-rewritten progress state arrives as its own line.
 * Bytes are not decoded. Memory stays bounded whatever git writes: a line
 * longer than maxLineBytes is cut (see cutText). An unterminated last line is delivered when the
 * reading ends. With an empty `onLine` the output is read and dropped. An
 * exception from `onLine` ends the reading and propagates.
 */
boost::asio::awaitable<boost::system::error_code>
drainPipeToLines(boost::asio::readable_pipe& pipe, std::function<void(std::string)> onLine);

/**
 * Cuts the output into lines as drainPipeToLines does, for a reader of a
 * failure's words: each line comes as an ErrorLine, which says how many bytes
 * it was written with (also of a line cut) and which line ends came before
 * it, so that a line rewritten after a carriage return can be read as a
 * terminal shows it, and what was dropped still be counted.
 */
boost::asio::awaitable<boost::system::error_code> drainPipeToErrorLines(boost::asio::readable_pipe& pipe,
                                                                        ErrorLineHandler onLine);

} // namespace vantor::desktop
