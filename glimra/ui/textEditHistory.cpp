/*
 * Keeps text edits in a queue split by an index: records before it are applied and can be undone,
 * those from it on can be redone. A new edit cuts off the redo part, then either extends the last
 * record or adds one. Undo and redo swap a record's removed and inserted bytes in the caller's
 * string and move the index, but first check that the expected bytes are there.
 */
#include "glimra/ui/textEditHistory.h"

namespace glimra::ui {

bool TextEditHistory::mergeInto(Record& last, std::size_t position, const std::string& removed,
    const std::string& inserted) const
{
    // A record that also removed text is never extended by typing, so replacing a selection stays
    // a step of its own.
    bool typing = removed.empty() && last.removed.empty() && !inserted.empty()
        && position == last.position + last.inserted.size();
    if (typing) {
        last.inserted += inserted;
        return true;
    }
    bool deleting = inserted.empty() && !removed.empty() && last.inserted.empty();
    // In "abc", Backspace removes "c" at 2 and then "b" at 1. As 1 + 1 = 2 the runs touch, and the
    // record becomes "bc" at 1.
    if (deleting && position + removed.size() == last.position) { // Backspace
        last.removed = removed + last.removed;
        last.position = position;
        return true;
    }
    // Delete leaves the caret in place, so later bytes come from the same position and are
    // appended.
    if (deleting && position == last.position) { // Delete
        last.removed += removed;
        return true;
    }
    return false;
}

void TextEditHistory::record(std::size_t position, std::string removed, std::string inserted, Selection before,
    Selection after, std::int64_t nowMs)
{
    if (removed.empty() && inserted.empty())
        return;
    // After this the index equals the record count, so a merge can leave it unchanged.
    m_records.erase(m_records.begin() + std::ptrdiff_t(m_index), m_records.end());
    bool withinWindow = m_lastEditMs && nowMs - *m_lastEditMs <= mergeWindowMs;
    if (!m_records.empty() && withinWindow && mergeInto(m_records.back(), position, removed, inserted)) {
        m_records.back().after = after;
    } else {
        m_records.push_back({ position, std::move(removed), std::move(inserted), before, after });
        m_index = m_records.size();
        while (m_records.size() > maxRecords) {
            m_records.pop_front();
            // Dropping the oldest record shifts the others down, and the index must follow.
            --m_index;
        }
    }
    // Also set after a merge, so the window runs from the latest edit and a steady burst can last
    // longer than the window.
    m_lastEditMs = nowMs;
}

bool TextEditHistory::replaceAt(std::string& text, std::size_t position, const std::string& expected,
    const std::string& replacement)
{
    // The bounds test must come first, because compare throws when the position is past the end.
    // On a mismatch the text stays untouched.
    if (position > text.size() || text.compare(position, expected.size(), expected) != 0)
        return false;
    text.replace(position, expected.size(), replacement);
    return true;
}

std::optional<TextEditHistory::Selection> TextEditHistory::undo(std::string& text)
{
    if (m_index == 0)
        return std::nullopt;
    const Record& r = m_records[m_index - 1];
    if (!replaceAt(text, r.position, r.inserted, r.removed)) {
        clear(); // the text changed under the history: it no longer describes it
        return std::nullopt;
    }
    // The record stays in the queue, where redo finds it at the new index.
    --m_index;
    return r.before;
}

std::optional<TextEditHistory::Selection> TextEditHistory::redo(std::string& text)
{
    if (m_index == m_records.size())
        return std::nullopt;
    const Record& r = m_records[m_index];
    if (!replaceAt(text, r.position, r.removed, r.inserted)) {
        clear();
        return std::nullopt;
    }
    ++m_index;
    return r.after;
}

void TextEditHistory::clear()
{
    m_records.clear();
    m_index = 0;
}

} // namespace glimra::ui
