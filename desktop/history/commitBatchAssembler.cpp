#include "desktop/history/commitBatchAssembler.h"

#include <utility>

namespace vantor::desktop {

CommitBatchAssembler::CommitBatchAssembler(std::size_t bufferReserve, std::size_t commitReserve,
                                           std::function<void(ParsedCommitBatch)> sink)
    : m_bufferReserve(bufferReserve)
    , m_commitReserve(commitReserve)
    , m_sink(std::move(sink))
    , m_current(newBatch())
{
}

ParsedCommitBatch CommitBatchAssembler::newBatch() const
{
    ParsedCommitBatch batch;
    batch.buffer.reserve(m_bufferReserve);
    if (m_commitReserve > 0)
        batch.commits.reserve(m_commitReserve);
    return batch;
}

void CommitBatchAssembler::feed(std::string_view bytes)
{
    std::size_t lastLineFeed = bytes.rfind('\n');
    if (lastLineFeed == std::string_view::npos) {
        m_pending.append(bytes);
        return;
    }
    // Complete lines are read straight from the chunk; only a line split
    // across reads goes through m_pending.
    std::size_t start = 0;
    if (!m_pending.empty()) {
        std::size_t end = bytes.find('\n');
        m_pending.append(bytes.substr(0, end));
        addLine(m_pending);
        m_pending.clear();
        start = end + 1;
    }
    while (start <= lastLineFeed) {
        std::size_t end = bytes.find('\n', start);
        addLine(bytes.substr(start, end - start));
        start = end + 1;
    }
    m_pending.append(bytes.substr(lastLineFeed + 1));
}

void CommitBatchAssembler::addLine(std::string_view line)
{
    if (line.empty())
        return;
    if (line.size() > m_current.spareCapacity())
        flush();
    // When the flush could not empty the buffer (no commit yet), the batch
    // grows it here: no view into it exists.
    m_current.addLine(line);
}

void CommitBatchAssembler::flush()
{
    if (m_current.commits.empty())
        return;
    ParsedCommitBatch batch = std::exchange(m_current, newBatch());
    m_sink(std::move(batch));
}

void CommitBatchAssembler::finish()
{
    if (!m_pending.empty()) {
        addLine(m_pending);
        m_pending.clear();
    }
    flush();
}

} // namespace vantor::desktop
