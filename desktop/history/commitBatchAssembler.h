#pragma once

#include "desktop/history/parsedCommitBatch.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vantor::desktop {

/**
 * Turns the bytes of one `git log` run, as they arrive from the pipe, into
 * ParsedCommitBatch values handed to a sink. Lines are cut at line feeds, a
 * line split between two reads is parsed once its line feed arrives, and lines
 * that do not parse are dropped without a message (their bytes travel with the
 * next batch that holds a commit).
 *
 * Calling order: the constructor, any number of feed and flush calls, then
 * finish once. One thread at a time; the sink runs on that thread, inside
 * flush (and inside feed when a full buffer forces a flush). Batches reach the
 * sink in line order and never without a commit.
 */
class CommitBatchAssembler {
public:
    CommitBatchAssembler(std::size_t bufferReserve, std::size_t commitReserve,
                         std::function<void(ParsedCommitBatch)> sink);

    /** Adds one chunk read from git; keeps an unterminated last line for later. */
    void feed(std::string_view bytes);

    /** Adds one complete line, flushing first when it would not fit the reserved buffer. */
    void addLine(std::string_view line);

    /**
     * Hands the current batch to the sink when it holds a commit; otherwise the
     * bytes of unparsed lines wait for the next batch. An empty sink throws
     * std::bad_function_call (the batch is lost); an exception of the sink
     * propagates. Either way a fresh batch is started.
     */
    void flush();

    /** Parses the unterminated last line, if any, and flushes. */
    void finish();

    /** Commits in the current batch, not yet handed to the sink. */
    std::size_t pendingCommits() const { return m_current.commits.size(); }

private:
    ParsedCommitBatch newBatch() const;

    std::size_t m_bufferReserve;
    std::size_t m_commitReserve;
    std::function<void(ParsedCommitBatch)> m_sink;
    ParsedCommitBatch m_current;
    std::string m_pending;
};

} // namespace vantor::desktop
