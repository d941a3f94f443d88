#pragma once

#include "foundation/pendingSettingsChanges.h"

#include <cstddef>
#include <filesystem>
#include <optional>

namespace vantor {

/** The longest line of a file of unsaved changes that is read: a longer one is no change. */
inline constexpr std::size_t settingsJournalLineLimit = std::size_t(16) << 20;

/**
 * The changes a file of unsaved changes (settingsJournal.h), open as `fd`,
 * still holds, read from its start in pieces: its size bounds neither memory
 * nor the longest line kept. A line that is no change, or longer than
 * settingsJournalLineLimit, is left out and logged; a last line without its
 * line feed was cut short by a crash and is left out.
 *
 * Each change comes with the stamp on the line before it. A file written
 * before changes carried stamps still counts: its changes are stamped with
 * the file's modification time, in their order in the file, less the oldest
 * ones marked "written".
 *
 * Empty when the file cannot be read to its end (an I/O error): what it
 * holds is not known, and it must stay.
 */
std::optional<PendingSettingsChanges> readSettingsJournal(int fd, const std::filesystem::path& file);

/**
 * The latest stamp of the changes in the file open as `fd`, read as
 * readSettingsJournal reads them (those marked "written" too), without a
 * word in the log: the file may be another store's, still being written.
 * Empty when it holds none, or cannot be read to its end.
 */
std::optional<SettingsChangeStamp> latestSettingsJournalStamp(int fd, const std::filesystem::path& file);

} // namespace vantor
