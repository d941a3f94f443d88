/*
 * Keeps commits in fixed blocks and finds them again by id through a hash index split into parts.
 * An append looks the id up first, then places the author, subject and parents, then writes the
 * record that points at them, and indexes the row last, because the index hashes a row by reading
 * its record. Readers go from row to record to block with a shift and a mask. A snapshot copies
 * the block pointers and shares the blocks, and spare blocks made in advance are used before new
 * ones are allocated.
 */
#include "desktop/history/commitStore.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <stdexcept>

namespace vantor::desktop {

// Storage for records, left uninitialised: a record is made in place when its
// row is appended, so a new chunk's pages are touched as rows fill them.
struct CommitStore::RecordChunk {
    alignas(CommitRecord) std::byte storage[sizeof(CommitRecord) * recordsPerChunk];

    CommitRecord& at(std::size_t index) { return std::launder(reinterpret_cast<CommitRecord*>(storage))[index]; }
    const CommitRecord& at(std::size_t index) const
    {
        return std::launder(reinterpret_cast<const CommitRecord*>(storage))[index];
    }
};

namespace {

// One limit serves the row count, the subject bytes and the parent slots, since records and the
// index hold all three as 32-bit numbers.
constexpr std::uint64_t arenaLimit = std::numeric_limits<std::uint32_t>::max();

static_assert(std::is_trivially_copyable_v<PartialSHA1> && sizeof(PartialSHA1) == 20 && alignof(PartialSHA1) == 1,
              "parent ids are kept as raw bytes");
// A chunk is released as plain bytes, so a destructor with work to do would be skipped.
static_assert(std::is_trivially_destructible_v<CommitRecord>, "records are never destroyed one by one");

constexpr std::size_t partCount = 1024;

/** The share of the ids that part k takes: from 1 to 2, over the sum of all. */
constexpr double partShare(std::size_t k)
{
    // The weights rise evenly from 1 to 2 and average 1.5, so they sum to 1536: part 0 gets 1/1536
    // of the ids, part 1023 gets 2/1536.
    constexpr double total = partCount * 1.5;
    return (1.0 + double(k) / double(partCount - 1)) / total;
}

/**
 * Maps the last two bytes of an id (uniform over 65536 values) to one of the
 * parts, by their shares. Parts of equal size would all outgrow their tables
 * within the same few batches.
 */
constexpr std::array<std::uint16_t, 65536> makePartTable()
{
    std::array<std::uint16_t, 65536> table {};
    double end = 0;
    std::size_t value = 0;
    for (std::size_t k = 0; k < partCount; ++k) {
        end += partShare(k) * 65536.0;
        // Part 0 ends at 42.67, cut to 42, so it owns values 0 to 41. The last part is pinned to
        // 65536, otherwise rounding in the running sum could leave the top values at the table's
        // initial 0, that is, in part 0.
        const std::size_t last = k == partCount - 1 ? 65536 : static_cast<std::size_t>(end);
        for (; value < last; ++value)
            table[value] = static_cast<std::uint16_t>(k);
    }
    return table;
}

// Made by the compiler: built on first use, it cost the slice of a new
// process's first rows 128 KiB of fresh memory written on the UI thread.
constexpr std::array<std::uint16_t, 65536> partTable = makePartTable();

} // namespace

std::size_t CommitStore::partOf(const PartialSHA1& id)
{
    static_assert(std::tuple_size_v<decltype(m_rowById)::element_type> == partCount, "one share per part");
    // Bytes 0x01 and 0x02 give 258. Two bytes cannot exceed 65535, so the lookup stays inside the
    // table.
    return partTable[(std::size_t(id.bytes[18]) << 8) | id.bytes[19]];
}

const CommitRecord& CommitStore::recordIn(const RecordChunks& chunks, std::size_t row)
{
    // Row 5000 is record 904 of chunk 1 (5000 - 4096).
    return chunks[row >> recordChunkShift]->at(row & (recordsPerChunk - 1));
}

const PartialSHA1& CommitStore::RowIds::idOf(std::uint32_t row) const
{
    return recordIn(*chunks, row).id;
}

CommitStore::CommitStore()
    : m_recordChunks(std::make_unique<RecordChunks>())
    , m_rowById(std::make_unique<std::array<RowIndex, partCount>>())
    , m_authors(std::make_shared<std::deque<std::string>>())
{
    RowHash hash;
    RowEqual equal;
    // Both functors need the pointer before they are copied into the parts; hashing or comparing a
    // stored row reads its record through it.
    hash.chunks = equal.chunks = m_recordChunks.get();
    for (RowIndex& part : *m_rowById)
        part = RowIndex(0, hash, equal);
}

// Every reset builds a store on the UI thread's stack: a large one would
// fault in stack pages that the thread has never used before.
static_assert(sizeof(CommitStore) <= 1024, "the store keeps its tables on the heap");

CommitStore::~CommitStore() = default;
// A moved-from store has lost its chunks, index and author list but keeps its old m_size, so it
// may only be destroyed or assigned to.
CommitStore::CommitStore(CommitStore&&) noexcept = default;
CommitStore& CommitStore::operator=(CommitStore&&) noexcept = default;

std::size_t CommitStore::append(const PartialSHA1& id, std::string_view author, std::int64_t authorTime,
                                std::string_view subject, std::span<const PartialSHA1> parents)
{
    if (auto row = find(id))
        return *row;
    // The index stores rows as 32-bit values; the last row accepted is 2^32 - 2.
    if (m_size >= arenaLimit)
        throw std::length_error("commit store is full");

    // Looks at the parents as given, before the cap at 255, and before this row is indexed, so a
    // commit that names itself as parent does not count.
    bool hasEarlierParent = false;
    for (const PartialSHA1& parent : parents) {
        if (indexFor(parent).contains(parent)) {
            hasEarlierParent = true;
            break;
        }
    }
    // The steps that can throw length_error come before the record is made, so when one throws, no
    // row is added, though the author or subject may already be stored.
    std::uint32_t authorIndex = internAuthor(author);
    std::uint32_t subjectOffset = storeSubject(subject);
    auto keptParents = parents.first(std::min<std::size_t>(parents.size(), 255));
    std::uint32_t firstParent = storeParents(keptParents);

    CommitRecord& record = newRecord();
    record.id = id;
    record.parentCount = static_cast<std::uint8_t>(keptParents.size());
    record.isMerge = parents.size() >= 2;
    record.hasEarlierParent = hasEarlierParent;
    record.authorTime = authorTime;
    record.authorIndex = authorIndex;
    record.subjectOffset = subjectOffset;
    // Applies the same cut as storeSubject, so the length matches the bytes really stored there.
    record.subjectLength = static_cast<std::uint32_t>(std::min(subject.size(), subjectBlockBytes));
    record.firstParent = firstParent;

    std::size_t row = m_size++;
    indexFor(id).insert(static_cast<std::uint32_t>(row)); // hashed by the record's id, written above
    return row;
}

// Only the id index grows here, not the record chunks or arenas. For 1,000,000 rows part 0
// reserves 716 + 16 and part 1023 reserves 1432 + 16; the fixed 16 leaves room for uneven filling
// when the shares are tiny.
void CommitStore::reserve(std::size_t rows)
{
    // Each part its share (see partTable), and a tenth more.
    for (std::size_t k = 0; k < partCount; ++k)
        (*m_rowById)[k].reserve(static_cast<std::size_t>(double(rows) * partShare(k) * 1.1) + 16);
}

void CommitStore::append(const ParsedCommitBatch& batch)
{
    for (const ParsedCommit& commit : batch.commits)
        append(commit.id, commit.author, commit.authorTime, commit.subject, commit.parents);
}

std::uint32_t CommitStore::internAuthor(std::string_view name)
{
    if (auto found = m_authorLookup.find(name); found != m_authorLookup.end())
        return found->second;
    auto index = static_cast<std::uint32_t>(m_authors->size());
    // The name is stored first because the lookup's key must view the deque's copy, not the
    // caller's text, which may be gone after the call.
    const std::string& stored = m_authors->emplace_back(name);
    m_authorLookup.emplace(std::string_view(stored), index);
    return index;
}

namespace {

// Writes one byte per page, so the kernel maps the block now, on this thread.
void touchPages(void* block, std::size_t bytes)
{
    // Volatile keeps the compiler from dropping these writes. They overwrite content, so the block
    // must not hold data yet.
    auto* first = static_cast<volatile std::byte*>(block);
    for (std::size_t offset = 0; offset < bytes; offset += 4096)
        first[offset] = std::byte {0};
}

} // namespace

// Makes just the shortfall: with one record chunk held, three more are made. It reads nothing of a
// store but the spares passed in.
CommitStore::Spares CommitStore::makeSpares(const Spares& held)
{
    Spares made;
    for (std::size_t count = held.records.size(); count < spareRecordChunks; ++count) {
        made.records.push_back(std::make_shared_for_overwrite<RecordChunk>());
        touchPages(made.records.back().get(), sizeof(RecordChunk));
    }
    if (!held.subjects) {
        made.subjects = std::make_shared_for_overwrite<char[]>(subjectBlockBytes);
        touchPages(made.subjects.get(), subjectBlockBytes);
    }
    if (!held.parents) {
        made.parents = std::make_shared_for_overwrite<std::byte[]>(parentsPerBlock * sizeof(PartialSHA1));
        touchPages(made.parents.get(), parentsPerBlock * sizeof(PartialSHA1));
    }
    return made;
}

void CommitStore::provideSpares(Spares spares)
{
    // The store may have received other spares meanwhile, so chunks beyond the fourth are not kept
    // and are released with the argument.
    for (auto& records : spares.records) {
        if (m_spares.records.size() < spareRecordChunks)
            m_spares.records.push_back(std::move(records));
    }
    if (!m_spares.subjects)
        m_spares.subjects = std::move(spares.subjects);
    if (!m_spares.parents)
        m_spares.parents = std::move(spares.parents);
}

CommitRecord& CommitStore::newRecord()
{
    std::size_t chunk = m_size >> recordChunkShift;
    // At 4096 rows the chunk number becomes 1 while one chunk exists, so another is added. m_size
    // is raised by append, not here.
    if (chunk == m_recordChunks->size()) {
        if (m_spares.records.empty()) {
            m_recordChunks->push_back(std::make_shared_for_overwrite<RecordChunk>());
        } else {
            m_recordChunks->push_back(std::move(m_spares.records.back()));
            m_spares.records.pop_back();
        }
    }
    RecordChunk& storage = *(*m_recordChunks)[chunk];
    return *new (&storage.at(m_size & (recordsPerChunk - 1))) CommitRecord();
}

std::uint32_t CommitStore::storeSubject(std::string_view subject)
{
    subject = subject.substr(0, subjectBlockBytes);
    // Offset 0 is a mere placeholder: subjectAt tests the length before it touches a block.
    if (subject.empty())
        return 0;
    // The first test fails when there is no block yet or the last one is exactly full. The second
    // fails when the rest is too short: at offset 1048570 a 10-byte subject would end at 1048580,
    // past 1048576, so it starts the next block and 6 bytes stay unused.
    bool fits = (m_subjectEnd >> subjectBlockShift) < m_subjectBlocks.size()
        && (m_subjectEnd & (subjectBlockBytes - 1)) + subject.size() <= subjectBlockBytes;
    if (!fits) {
        // A subject never straddles two blocks: the rest of this one stays unused.
        std::uint64_t start = std::uint64_t(m_subjectBlocks.size()) << subjectBlockShift;
        // Checked before the block is added, so a throw leaves the arena as it was.
        if (start + subject.size() > arenaLimit)
            throw std::length_error("commit store is full");
        m_subjectBlocks.push_back(m_spares.subjects ? std::exchange(m_spares.subjects, nullptr)
                                                    : std::make_shared_for_overwrite<char[]>(subjectBlockBytes));
        m_subjectEnd = start;
    }
    auto offset = static_cast<std::uint32_t>(m_subjectEnd);
    char* block = m_subjectBlocks[offset >> subjectBlockShift].get();
    std::memcpy(block + (offset & (subjectBlockBytes - 1)), subject.data(), subject.size());
    m_subjectEnd += subject.size();
    return offset;
}

std::uint64_t CommitStore::placeParents(std::uint64_t& end, std::size_t count)
{
    if (count == 0)
        return 0;
    std::uint64_t used = end & (parentsPerBlock - 1);
    std::uint64_t first = end;
    // With `end` at 65535 and two parents, 65535 + 2 exceeds 65536, so `first` becomes 65536 and
    // `end` 65538. A count of 0 leaves `end` alone.
    if (used != 0 && used + count > parentsPerBlock)
        first = ((end >> parentBlockShift) + 1) << parentBlockShift; // the rest of this block stays unused
    end = first + count;
    return first;
}

std::uint32_t CommitStore::storeParents(std::span<const PartialSHA1> parents)
{
    if (parents.empty())
        return 0;
    // Works on a copy, so m_parentEnd moves only once the ids are in place and a throw changes
    // nothing.
    std::uint64_t end = m_parentEnd;
    std::uint64_t first = placeParents(end, parents.size());
    if (end > arenaLimit)
        throw std::length_error("commit store is full");
    // placeParents advances to the next block at most, so adding one block is enough.
    if ((first >> parentBlockShift) == m_parentBlocks.size()) {
        m_parentBlocks.push_back(m_spares.parents ? std::exchange(m_spares.parents, nullptr)
                                                  : std::make_shared_for_overwrite<std::byte[]>(parentsPerBlock * sizeof(PartialSHA1)));
    }
    std::byte* block = m_parentBlocks[first >> parentBlockShift].get();
    std::memcpy(block + (first & (parentsPerBlock - 1)) * sizeof(PartialSHA1), parents.data(), parents.size_bytes());
    m_parentEnd = end;
    return static_cast<std::uint32_t>(first);
}

std::optional<std::size_t> CommitStore::find(const PartialSHA1& id) const
{
    // The id's own bytes select the part, so no other part can hold it.
    const RowIndex& part = indexFor(id);
    if (auto found = part.find(id); found != part.end())
        return *found;
    return std::nullopt;
}

const CommitRecord& CommitStore::recordAt(std::size_t row) const
{
    assert(row < m_size);
    return recordIn(*m_recordChunks, row);
}

std::string_view CommitStore::authorAt(std::size_t row) const
{
    return (*m_authors)[recordAt(row).authorIndex];
}

std::string_view CommitStore::subjectAt(std::size_t row) const
{
    const CommitRecord& record = recordAt(row);
    if (record.subjectLength == 0)
        return {};
    const char* block = m_subjectBlocks[record.subjectOffset >> subjectBlockShift].get();
    return {block + (record.subjectOffset & (subjectBlockBytes - 1)), record.subjectLength};
}

std::span<const PartialSHA1> CommitStore::parentsAt(std::size_t row) const
{
    const CommitRecord& record = recordAt(row);
    if (record.parentCount == 0)
        return {};
    // A row's parents lie in one block, so the address of the first and the count describe them
    // all.
    return {&parentIn(m_parentBlocks, record.firstParent), record.parentCount};
}

// Assigning a new store also drops the spares. Blocks shared with a snapshot live on until that
// snapshot is gone.
void CommitStore::clear()
{
    *this = CommitStore();
}

ParsedCommitBatch CommitStore::exportRows(std::size_t first, std::size_t count) const
{
    ParsedCommitBatch batch;
    if (count == 0)
        return batch;
    assert(first + count <= m_size);
    // The sizes are summed first so that one reserve covers all the text: if an append made the
    // buffer grow, the views of the commits already added would dangle.
    std::size_t bytes = 0;
    for (std::size_t row = first; row < first + count; ++row)
        bytes += authorAt(row).size() + subjectAt(row).size();
    // Never the string's inline storage, even for a few bytes: the views must survive moves.
    batch.buffer.reserve(std::max(bytes, std::string().capacity() + 1));
    batch.commits.reserve(count);
    for (std::size_t row = first; row < first + count; ++row) {
        const CommitRecord& record = recordAt(row);
        std::string_view author = authorAt(row);
        std::string_view subject = subjectAt(row);
        std::size_t offset = batch.buffer.size();
        batch.buffer.append(author).append(subject);
        std::string_view stored(batch.buffer);
        auto parents = parentsAt(row);
        batch.commits.push_back(ParsedCommit {
            .id = record.id,
            .authorTime = record.authorTime,
            .author = stored.substr(offset, author.size()),
            .subject = stored.substr(offset + author.size(), subject.size()),
            .parents = std::vector<PartialSHA1>(parents.begin(), parents.end()),
        });
    }
    return batch;
}

CommitStore::Snapshot CommitStore::snapshot() const
{
    Snapshot snapshot;
    // Copies the pointer list, so chunks the store adds later do not show up here. The last chunk
    // may still be filling, but the store writes new records only at rows from m_size on.
    snapshot.m_recordChunks = *m_recordChunks;
    snapshot.m_size = m_size;
    snapshot.m_authorStorage = m_authors;
    // Names are copied as views into a list of the snapshot's own, because the deque's bookkeeping
    // changes as the store adds authors while the strings stay put. m_authorStorage keeps those
    // strings alive.
    snapshot.m_authors.assign(m_authors->begin(), m_authors->end());
    snapshot.m_subjectBlocks = m_subjectBlocks;
    snapshot.m_parentBlocks = m_parentBlocks;
    return snapshot;
}

const CommitRecord& CommitStore::Snapshot::recordAt(std::size_t row) const
{
    assert(row < m_size);
    return recordIn(m_recordChunks, row);
}

std::string_view CommitStore::Snapshot::authorAt(std::size_t row) const
{
    return m_authors[recordAt(row).authorIndex];
}

// The view points into a block that the snapshot shares, so it outlasts a clear of the store as
// long as the snapshot itself lives.
std::string_view CommitStore::Snapshot::subjectAt(std::size_t row) const
{
    const CommitRecord& record = recordAt(row);
    if (record.subjectLength == 0)
        return {};
    const char* block = m_subjectBlocks[record.subjectOffset >> subjectBlockShift].get();
    return {block + (record.subjectOffset & (subjectBlockBytes - 1)), record.subjectLength};
}

std::span<const PartialSHA1> CommitStore::Snapshot::parentsAt(std::size_t row) const
{
    const CommitRecord& record = recordAt(row);
    if (record.parentCount == 0)
        return {};
    return {&parentIn(m_parentBlocks, record.firstParent), record.parentCount};
}

} // namespace vantor::desktop
