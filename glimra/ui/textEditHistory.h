#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace glimra::ui {

/**
 * The undo and redo history of a single-line text editor. Each record is one
 * change: bytes removed and bytes inserted at a position, with the caret and
 * selection right before it and right after it. Consecutive typing, Backspace
 * or Delete less than half a second apart merge into one record, so one undo
 * takes back a burst. At most 200 records are kept; the oldest goes first.
 *
 * Undo and redo put the caret where the edit they take back or make again
 * was: undo restores the caret and selection the edit started from (the
 * selection it replaced, selected again), redo the ones it left. The caret
 * moves the user made between edits are not edits, so they are not replayed.
 *
 * The history does not see programmatic changes of the text. A record that no
 * longer matches the text it is applied to ends the history instead of
 * touching bytes that are not there.
 */
class TextEditHistory {
public:
    /** Caret and both selection ends. */
    struct Selection {
        std::size_t caret = 0;
        std::size_t anchor = 0;
        std::size_t end = 0;
        friend bool operator==(const Selection&, const Selection&) = default;
    };

    struct Record {
        std::size_t position = 0;
        std::string removed;
        std::string inserted;
        Selection before; // of the first edit merged into the record
        Selection after; // of the last
    };

    static constexpr std::size_t maxRecords = 200;
    /** Edits at most this many milliseconds apart merge. */
    static constexpr std::int64_t mergeWindowMs = 499;

    /**
     * Records a change that has been made: an edit after an undo discards the
     * redo tail; a typing, Backspace or Delete run continues the last record
     * when `nowMs` is within the merge window. Nothing removed and nothing
     * inserted records nothing.
     */
    void record(std::size_t position, std::string removed, std::string inserted, Selection before, Selection after,
        std::int64_t nowMs);
    /** The next edit starts a new record. */
    void breakGroup() { m_lastEditMs.reset(); }

    /** Reverses the last applied record in `text`; the selection before it, or nothing to undo. */
    std::optional<Selection> undo(std::string& text);
    /** Applies the next undone record again; the selection after it, or nothing to redo. */
    std::optional<Selection> redo(std::string& text);
    /** Drops every record. */
    void clear();

    const std::deque<Record>& records() const { return m_records; }
    /** Number of records applied; those from here on can be redone. */
    std::size_t index() const { return m_index; }

private:
    bool mergeInto(Record& last, std::size_t position, const std::string& removed, const std::string& inserted) const;
    static bool replaceAt(std::string& text, std::size_t position, const std::string& expected,
        const std::string& replacement);

    std::deque<Record> m_records;
    std::size_t m_index = 0;
    std::optional<std::int64_t> m_lastEditMs; // none: the next edit starts a record
};

} // namespace glimra::ui
