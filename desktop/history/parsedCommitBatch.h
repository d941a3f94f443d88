#pragma once

#include "desktop/history/parsedCommit.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * A group of parsed history log lines that travels between threads as one
 * value. `buffer` holds the raw lines back to back (line feeds dropped, lines
 * that did not parse included); the `author` and `subject` views of `commits`
 * point into it.
 *
 * Invariant: those views stay valid for the whole life of the batch, moves
 * included. The bytes therefore never live in the string's inline storage (a
 * moved small string would leave the views behind: addLine moves a tiny buffer
 * to the heap before the first commit refers into it), and the buffer never
 * reallocates while it holds commits: whoever adds lines reserves room first.
 * Move a batch; never copy it.
 */
struct ParsedCommitBatch {
    std::string buffer;
    std::vector<ParsedCommit> commits;

    ParsedCommitBatch() = default;

    /**
     * Builds a batch from a whole log text: the buffer is reserved for the
     * larger of 65536 bytes and the text, the commits for `expectedCommits`;
     * every line (the last one may lack its line feed) goes through addLine.
     */
    ParsedCommitBatch(std::string_view text, std::size_t expectedCommits);

    ParsedCommitBatch(ParsedCommitBatch&&) noexcept = default;
    ParsedCommitBatch& operator=(ParsedCommitBatch&&) noexcept = default;
    ParsedCommitBatch(const ParsedCommitBatch&) = delete;
    ParsedCommitBatch& operator=(const ParsedCommitBatch&) = delete;

    /**
     * Copies a non-empty line into the buffer and appends its commit when it
     * parses. The caller has made room for it: once the batch holds a commit,
     * the line must fit in the buffer's remaining capacity.
     */
    void addLine(std::string_view line);

    /** Bytes the buffer can still take without moving (and breaking the views). */
    std::size_t spareCapacity() const { return buffer.capacity() - buffer.size(); }
};

} // namespace vantor::desktop
