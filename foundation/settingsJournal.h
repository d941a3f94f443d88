#pragma once

#include "foundation/settingsChange.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vantor {

/**
 * The changes a SettingsStore keeps for later, in a file beside its database
 * ("vantor.db.unsaved-XXXXXX", private to the user), so that a quit or a
 * crash loses none of them: a store that runs later takes them over
 * (LeftSettingsChanges).
 *
 * Each store has a file of its own while it keeps changes, locked (flock)
 * until they are written or the store goes: a store takes over the files of
 * stores that are gone, never those of another client still running. The
 * file is only appended to, two lines per kept change: its stamp
 * (encodeSettingsChangeStamp), then the change (encodeSettingsChange). It is
 * removed once its changes are written. Writing a change again changes
 * nothing, so a crash between the writing and the removal loses and doubles
 * nothing.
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

    /** Notes a change kept for later, after those kept before; on the disk when this returns. */
    void keep(const StampedSettingsChange& change);
    /** Notes that every change kept is written: the file goes. */
    void allWritten();

    /** This store's file; empty while it keeps no change. */
    const std::filesystem::path& file() const { return m_file; }

    /** The beginning of the name of every such file beside `dbFile`. */
    static std::string namePrefix(const std::filesystem::path& dbFile);
    /** The folder of `dbFile`, where they are. */
    static std::filesystem::path folder(const std::filesystem::path& dbFile);

    /** Called with a new file while it has no name a store looks for and no lock yet; for tests. */
    static std::function<void(const std::filesystem::path&)> whileMaking;

private:
    bool open();
    std::filesystem::path giveName(const std::string& making) const;
    void append(const std::string& lines);

    std::filesystem::path m_dbFile;
    std::filesystem::path m_file;
    int m_fd = -1;
    bool m_waiting = false; // kept and not yet written
};

} // namespace vantor
