#pragma once

#include "desktop/history/commitRecord.h"
#include "desktop/history/parsedCommitBatch.h"
#include "desktop/history/partialSHA1.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::desktop {

/**
 * Every commit of a history that has been indexed so far, one row per commit
 * in the order the history stream delivered them (row 0 is the first commit
 * git printed). Rows are kept compactly: a fixed 48-byte CommitRecord each,
 * author names interned, subjects in one arena, parent ids in one array.
 *
 * Rows are only ever appended; row numbers never shift until clear(). A
 * commit delivered twice keeps its first row. The arenas are made of fixed
 * blocks that never move once written, which is what lets a Snapshot be read
 * on another thread while the owner keeps appending.
 *
 * Offsets are 32 bits wide: the store holds at most 2^32 - 1 rows, 4 GiB of
 * subjects and 2^32 parent ids; append throws std::length_error beyond that.
 * A subject longer than 1 MiB is cut to 1 MiB.
 *
 * The store belongs to one thread (the UI thread for the pager's store); it
 * takes no lock.
 */
class CommitStore {
    struct RecordChunk; // storage for 4096 records
    using RecordChunks = std::vector<std::shared_ptr<RecordChunk>>;
    using ParentBlocks = std::vector<std::shared_ptr<std::byte[]>>;

public:
    class Snapshot;

    CommitStore();
    ~CommitStore();
    CommitStore(CommitStore&&) noexcept;
    CommitStore& operator=(CommitStore&&) noexcept;
    CommitStore(const CommitStore&) = delete;
    CommitStore& operator=(const CommitStore&) = delete;

    /**
     * Appends a commit and returns its row; an id already stored returns its
     * row and changes nothing. Parents beyond 255 are dropped (the row is a
     * merge all the same).
     */
    std::size_t append(const PartialSHA1& id, std::string_view author, std::int64_t authorTime,
                       std::string_view subject, std::span<const PartialSHA1> parents);

    /** Appends every commit of a batch in order. */
    void append(const ParsedCommitBatch& batch);

    /** Makes room for `rows` rows in all, so the id index does not grow while they arrive. */
    void reserve(std::size_t rows);

    /** The index of an author name, added when new; names compare byte for byte. */
    std::uint32_t internAuthor(std::string_view name);

    std::optional<std::size_t> find(const PartialSHA1& id) const;
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Row accessors: the row must be below size(). Views and spans stay valid
    // until clear() or destruction (appends never move stored bytes).
    const CommitRecord& recordAt(std::size_t row) const;
    std::string_view authorAt(std::size_t row) const;
    std::string_view subjectAt(std::size_t row) const;
    std::span<const PartialSHA1> parentsAt(std::size_t row) const;

    /** The parent id at `slot` of the store's parent ids: a row's firstParent plus the place among its parents. */
    const PartialSHA1& parentAt(std::uint32_t slot) const { return parentIn(m_parentBlocks, slot); }

    /**
     * Where the `count` parents of the next row go among the parent ids when
     * those stored so far end at `end`: the slot of the first, and `end`
     * moved past them (a row's parents never straddle two blocks). The graph
     * layout's stream, which lays rows out before the store holds them,
     * follows this too, to name a parent by its slot.
     */
    static std::uint64_t placeParents(std::uint64_t& end, std::size_t count);

    /** Removes every row, author, subject and parent; snapshots taken before keep what they saw. */
    void clear();

    /**
     * The rows first .. first + count - 1 as a batch (id, author time, author,
     * subject and kept parents of each), in row order. The rows stay stored.
     */
    ParsedCommitBatch exportRows(std::size_t first, std::size_t count) const;

    /** A read-only view of the rows stored now, safe to read on any thread. */
    Snapshot snapshot() const;

    /**
     * Storage blocks made ready ahead of need. The first write to fresh memory
     * costs the kernel a page fault per 4 KiB; a store appended to on the UI
     * thread takes its next blocks from spares that a worker made and touched.
     */
    struct Spares {
        std::vector<std::shared_ptr<RecordChunk>> records; // a slice of appending may fill several
        std::shared_ptr<char[]> subjects;
        std::shared_ptr<std::byte[]> parents;
    };

    /** True when a kind of spare block is missing. */
    bool needsSpares() const
    {
        return m_spares.records.size() < spareRecordChunks || !m_spares.subjects || !m_spares.parents;
    }

    /** On any thread: the kinds of blocks `wanted` lacks, made and with every page touched. */
    static Spares makeSpares(const Spares& wanted);

    /** Keeps the given blocks (the missing ones) for the next time the store needs a new one. */
    void provideSpares(Spares spares);

    /** The spares held now, to pass to makeSpares. */
    const Spares& spares() const { return m_spares; }

    /** Hands the spares back, once no more rows are coming: they take a few MiB. */
    Spares takeSpares() { return std::exchange(m_spares, {}); }

private:
    friend class Snapshot;

    static constexpr std::size_t recordChunkShift = 12;
    static constexpr std::size_t recordsPerChunk = std::size_t(1) << recordChunkShift;
    static constexpr std::size_t subjectBlockShift = 20;
    static constexpr std::size_t subjectBlockBytes = std::size_t(1) << subjectBlockShift;
    static constexpr std::size_t parentBlockShift = 16;
    static constexpr std::size_t parentsPerBlock = std::size_t(1) << parentBlockShift;
    // Spare record chunks held: the rows of a few milliseconds of appending.
    static constexpr std::size_t spareRecordChunks = 4;

    /** The record of `row` among `chunks`: the store's or a snapshot's. */
    static const CommitRecord& recordIn(const RecordChunks& chunks, std::size_t row);
    /** The parent id at `slot` among `blocks`: the store's or a snapshot's. */
    static const PartialSHA1& parentIn(const ParentBlocks& blocks, std::uint32_t slot)
    {
        // The ids were copied in as bytes; PartialSHA1 is 20 plain bytes.
        const std::byte* block = blocks[slot >> parentBlockShift].get();
        return std::launder(reinterpret_cast<const PartialSHA1*>(block))[slot & (parentsPerBlock - 1)];
    }

    std::uint32_t storeSubject(std::string_view subject);
    std::uint32_t storeParents(std::span<const PartialSHA1> parents);
    CommitRecord& newRecord();

    // The id index keeps rows only: a row is hashed and compared by the id
    // its record holds, so no id is stored twice. Looked up by id.
    struct RowIds {
        using is_transparent = void;
        const RecordChunks* chunks = nullptr; // the store's, which stay where they are when the store moves
        const PartialSHA1& idOf(std::uint32_t row) const;
    };
    struct RowHash : RowIds {
        std::size_t operator()(std::uint32_t row) const noexcept { return PartialSHA1Hash {}(idOf(row)); }
        std::size_t operator()(const PartialSHA1& id) const noexcept { return PartialSHA1Hash {}(id); }
    };
    struct RowEqual : RowIds {
        bool operator()(std::uint32_t a, std::uint32_t b) const noexcept { return a == b; }
        bool operator()(std::uint32_t row, const PartialSHA1& id) const noexcept { return idOf(row) == id; }
        bool operator()(const PartialSHA1& id, std::uint32_t row) const noexcept { return idOf(row) == id; }
    };
    using RowIndex = boost::unordered_flat_set<std::uint32_t, RowHash, RowEqual>;
    static std::size_t partOf(const PartialSHA1& id);
    RowIndex& indexFor(const PartialSHA1& id) { return (*m_rowById)[partOf(id)]; }
    const RowIndex& indexFor(const PartialSHA1& id) const { return (*m_rowById)[partOf(id)]; }

    std::unique_ptr<RecordChunks> m_recordChunks; // on the heap: the index's hash and compare point at it
    std::size_t m_size = 0;
    // The row of every id, in 1024 parts of unequal shares (partOf): each part
    // rehashes when it alone outgrows its table, at another moment than the
    // others, so appending a batch on the UI thread never stops to rehash
    // the whole history, or a large share of it, at once. On the heap: the
    // parts fill some 56 KB, and a store built on the stack (every reset
    // does) would fault in as many stack pages as a fresh thread has never
    // touched.
    std::unique_ptr<std::array<RowIndex, 1024>> m_rowById;
    std::shared_ptr<std::deque<std::string>> m_authors; // a deque: names never move
    boost::unordered_flat_map<std::string_view, std::uint32_t> m_authorLookup; // views into m_authors
    std::vector<std::shared_ptr<char[]>> m_subjectBlocks;
    std::uint64_t m_subjectEnd = 0; // arena offset of the next subject byte
    // Raw bytes: a new block is not cleared up front, its pages are touched
    // as rows fill them, a little with each batch.
    ParentBlocks m_parentBlocks;
    std::uint64_t m_parentEnd = 0; // arena index of the next parent id
    Spares m_spares;
};

/**
 * The rows a CommitStore held when the snapshot was taken. It shares the
 * store's blocks, so it costs a few pointers per 4096 rows, and it stays
 * valid and unchanged while the store appends or is cleared. Any thread may
 * read it; give each thread its own copy.
 */
class CommitStore::Snapshot {
public:
    Snapshot() = default;

    std::size_t size() const { return m_size; }
    const CommitRecord& recordAt(std::size_t row) const;
    std::string_view authorAt(std::size_t row) const;
    std::string_view subjectAt(std::size_t row) const;
    std::span<const PartialSHA1> parentsAt(std::size_t row) const;

private:
    friend class CommitStore;

    RecordChunks m_recordChunks;
    std::size_t m_size = 0;
    std::shared_ptr<const std::deque<std::string>> m_authorStorage;
    std::vector<std::string_view> m_authors;
    std::vector<std::shared_ptr<char[]>> m_subjectBlocks;
    ParentBlocks m_parentBlocks;
};

} // namespace vantor::desktop
