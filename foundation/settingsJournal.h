#pragma once

#include "foundation/settingsChange.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace vantor {

/**
 * The changes a SettingsStore keeps for later, in a file beside its database
 * ("vantor.db.unsaved-XXXXXX", private to the user), so that a quit or a
 * crash loses none of them: the next store on that database takes them over
 * before anything reads it.
 *
 * Each store has a file of its own while it keeps changes, locked (flock)
 * until they are written or the store goes: a store takes over the files of
 * stores that are gone, never those of another client still running. A file
 * holding no change is removed. A file is only
 * appended to: one line per kept change (encodeSettingsChange), and the line
 * "written" each time the oldest one is written. A last line that a crash cut
 * short has no line feed, and is left out.
 *
 * Failures to write the file are logged; the changes stay kept in memory.
 * Used on the store's database thread only.
 */
class SettingsJournal {
public:
    explicit SettingsJournal(std::filesystem::path dbFile);
    /** Closes the file, and removes it when no change waits in it. */
    ~SettingsJournal();
    SettingsJournal(const SettingsJournal&) = delete;
    SettingsJournal& operator=(const SettingsJournal&) = delete;

    /**
     * The changes that stores now gone left waiting, oldest file first, each
     * in the order it was kept. They are now kept in this journal, and their
     * files are removed.
     */
    std::vector<SettingsChange> takeOverLeftChanges();

    /** Notes a change kept for later, after those kept before. */
    void keep(const SettingsChange& change);
    /** Notes that the oldest change kept was written. */
    void written();

    /** This store's file; empty while it keeps no change. */
    const std::filesystem::path& file() const { return m_file; }

private:
    bool open();
    void append(const std::string& line);

    std::filesystem::path m_dbFile;
    std::filesystem::path m_file;
    int m_fd = -1;
    std::size_t m_waiting = 0; // kept and not yet written
};

} // namespace vantor
