#pragma once

#include "foundation/settingsChange.h"

#include <cstddef>
#include <deque>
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
 * A change the file cannot take (a full disk, say) is logged and waits in
 * memory, and is written to the file once it can: at the next change kept,
 * or at writeMissing. Used on the store's database thread only.
 */
class SettingsJournal {
public:
    explicit SettingsJournal(std::filesystem::path dbFile);
    /** Closes the file, and removes it when no change waits in it. */
    ~SettingsJournal();
    SettingsJournal(const SettingsJournal&) = delete;
    SettingsJournal& operator=(const SettingsJournal&) = delete;

    /**
     * Notes a change kept for later, after those kept before; on the disk when
     * this returns, with those that were in no file yet, unless the file
     * cannot take them.
     */
    void keep(const StampedSettingsChange& change);
    /** Writes the changes kept that are in no file yet, as far as the file takes them. */
    void writeMissing();
    /** Notes that every change kept is written: the file goes. */
    void allWritten();

    /** This store's file; empty while it keeps no change. */
    const std::filesystem::path& file() const { return m_file; }
    /** How many changes kept are in no file: lost if the store goes before they are written. */
    std::size_t missingCount() const { return m_missing.size(); }
    /** Why the file did not take them, in the system's words; empty when none is missing. */
    const std::string& missingReason() const { return m_missingReason; }

    /** The beginning of the name of every such file beside `dbFile`. */
    static std::string namePrefix(const std::filesystem::path& dbFile);
    /** The folder of `dbFile`, where they are. */
    static std::filesystem::path folder(const std::filesystem::path& dbFile);

    /** Called with a new file while it has no name a store looks for and no lock yet; for tests. */
    static std::function<void(const std::filesystem::path&)> whileMaking;

private:
    /** Makes the file and locks it: empty when it did, else why not, in the system's words. */
    std::string open();
    /** Sets errno when it gives no name. */
    std::filesystem::path giveName(const std::string& making) const;
    /** Empty when all of `lines` went to the file, else why not, in the system's words. */
    std::string append(const std::string& lines);
    void noteMissing(const std::string& reason);

    std::filesystem::path m_dbFile;
    std::filesystem::path m_file;
    int m_fd = -1;
    bool m_waiting = false; // kept and not yet written
    std::deque<std::string> m_missing; // the lines of each change kept that is in no file, oldest first
    std::string m_missingReason;
};

} // namespace vantor
