#include "desktop/history/parsedCommitBatch.h"

#include "desktop/git/gitOutputParsers.h"

#include <algorithm>
#include <cassert>

namespace vantor::desktop {

namespace {

// Capacity of a string that keeps its bytes inside the object: its own
// default capacity. One byte more forces the bytes onto the heap.
const std::size_t inlineCapacity = std::string().capacity();

} // namespace

ParsedCommitBatch::ParsedCommitBatch(std::string_view text, std::size_t expectedCommits)
{
    buffer.reserve(std::max<std::size_t>(65536, text.size()));
    commits.reserve(expectedCommits);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        addLine(text.substr(start, end - start));
        start = end + 1;
    }
}

void ParsedCommitBatch::addLine(std::string_view line)
{
    if (line.empty())
        return;
    if (commits.empty()) {
        // No view refers into the buffer yet, so it may still move: make sure
        // the bytes end up on the heap, where a move of the batch keeps them.
        buffer.reserve(std::max(buffer.size() + line.size(), inlineCapacity + 1));
    }
    assert(commits.empty() || line.size() <= spareCapacity());
    std::size_t offset = buffer.size();
    buffer.append(line);
    // Parse the copy, so that the views point into the buffer and not into the caller's text.
    if (auto commit = parseCommitRecord(std::string_view(buffer).substr(offset, line.size())))
        commits.push_back(std::move(*commit));
}

} // namespace vantor::desktop
