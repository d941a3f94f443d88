#pragma once

#include "foundation/pendingSettingsChanges.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace vantor {

/**
 * The files of unsaved changes (settingsJournal.h) that stores now gone left
 * beside the database, taken over by a store: the changes they hold wait in
 * memory, newest per scope, to be written in the order they were made.
 *
 * A file taken over stays where it is, held locked (flock) by its taker so
 * that no other store takes it too, and goes once its changes are written.
 * A store that goes first lets go of it, and a later one takes it over.
 * Nothing is copied: a crash at any point leaves each file whole, and its
 * changes written a second time change nothing (applySettingsChange). A file
 * is never written to, so taking it over is not heard as one closed after
 * writing (ClosedFileWatch).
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
     * reads their changes. Returns how many files it took.
     */
    std::size_t takeOver(const std::filesystem::path& ownFile);

    const PendingSettingsChanges& changes() const { return m_changes; }
    bool empty() const { return m_changes.empty(); }

    /** The changes are written: the files taken over go, and so do their changes. */
    void written();
    /** Lets go of the files taken over, and forgets their changes. */
    void letGo();

private:
    struct HeldFile {
        std::filesystem::path path;
        int fd = -1;
    };

    const std::filesystem::path m_dbFile;
    std::vector<HeldFile> m_files;
    PendingSettingsChanges m_changes;
};

} // namespace vantor
