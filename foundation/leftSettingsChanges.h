#pragma once

#include "foundation/pendingSettingsChanges.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace vantor {

/**
 * The files of unsaved changes (settingsJournal.h) that stores now gone left
 * beside the database, taken over by a store: the changes they hold wait in
 * memory, newest per scope, to be written in the order they were made.
 *
 * A file taken over stays where it is, held locked (flock) by its taker so
 * that no other store takes it too, and goes once its changes are written.
 * A store that goes first lets go of it, and a later one takes it over: a
 * store still running hears that (ClosedFileWatch), as the file is held open
 * for writing, which the lock needs on NFS. It is never written to. Nothing
 * is copied: a crash at any point leaves each file whole, and its changes
 * written a second time change nothing (applySettingsChange).
 *
 * Used on the store's database thread only.
 */
class LeftSettingsChanges {
public:
    explicit LeftSettingsChanges(std::filesystem::path dbFile);
    /** Lets go of the files taken over: they stay for the next store. */
    ~LeftSettingsChanges();
    LeftSettingsChanges(const LeftSettingsChanges&) = delete;
    LeftSettingsChanges& operator=(const LeftSettingsChanges&) = delete;

    /**
     * Takes over the files that no running store holds, `ownFile` aside, and
     * reads their changes. Returns how many files it took with changes in
     * them. One that cannot be read to its end is held, set aside.
     */
    std::size_t takeOver(const std::filesystem::path& ownFile);

    /**
     * The latest stamp in the files beside the database that it does not
     * hold, `ownFile` aside: those of stores still running, and any not taken
     * over yet, read without taking them.
     */
    std::optional<SettingsChangeStamp> latestStampOfOthers(const std::filesystem::path& ownFile) const;

    const PendingSettingsChanges& changes() const { return m_changes; }
    bool empty() const { return m_changes.empty(); }

    /** The changes are written: the files taken over go, and so do their changes. */
    void written();
    /** Lets go of the files taken over, and forgets their changes: they stay for a later start. */
    void letGo();

private:
    struct HeldFile {
        std::filesystem::path path;
        int fd = -1;
    };

    bool holds(const std::filesystem::path& path) const;
    /** The files of unsaved changes beside the database that it does not hold, `ownFile` aside. */
    std::vector<std::filesystem::path> othersFiles(const std::filesystem::path& ownFile) const;

    const std::filesystem::path m_dbFile;
    std::vector<HeldFile> m_files;    // whose changes wait in m_changes
    std::vector<HeldFile> m_setAside; // held, unread to their end: left for a later start
    PendingSettingsChanges m_changes;
};

} // namespace vantor
