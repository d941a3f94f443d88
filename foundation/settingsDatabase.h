#pragma once

// The database side of SettingsStore: routines that run on the store's
// database thread against its one connection. None of them calls the store.

#include "foundation/settingsChangeStamp.h"
#include "foundation/settingsStore.h"
#include "foundation/sqliteConnection.h"
#include "foundation/sqliteSchema.h"

#include <span>
#include <string_view>
#include <utility>

namespace vantor {

/** The tables of "vantor.db", in declaration order: the eight of the settings, then the times of their values. */
std::span<const SqliteTable> settingsTables();

/**
 * Opens the file, checks it (checkSettingsDatabase) and synchronises the
 * schema; throws std::system_error (settingsDatabaseNotOpened), leaving a
 * foreign file untouched.
 */
SqliteConnection openSettingsDatabase(const std::string& file);
/**
 * Refuses a file whose pages are damaged, as corrupt, before anything is
 * written to it: writing would spread the damage. Reads only.
 */
void checkSettingsDatabase(SqliteConnection& db);
/** `error`, met while opening `file`, in the words start-up tells the user ("cannot open settings database …"). */
std::system_error settingsDatabaseNotOpened(const std::system_error& error, const std::string& file);

std::optional<std::string> doGetSetting(SqliteConnection& db, const std::string& key);
void doSetSetting(SqliteConnection& db, const std::string& key, const std::string& value);
std::optional<int> doGetInt(SqliteConnection& db, const std::string& key);
std::optional<bool> doGetBool(SqliteConnection& db, const std::string& key);
void doRemoveSetting(SqliteConnection& db, const std::string& key);
SettingsStore::WindowGeometry doGetWindowGeometry(SqliteConnection& db);

std::vector<RecentRepository> doGetRecentRepositories(SqliteConnection& db);
/** Empties the list and writes `rows` in order, inside the caller's transaction. */
void doWriteRecentRepositories(SqliteConnection& db, const std::vector<RecentRepository>& rows);
std::vector<GitInstallation> doGetGitInstallations(SqliteConnection& db);
void doReplaceGitInstallations(SqliteConnection& db, const std::vector<GitInstallation>& rows);
std::unordered_map<std::string, std::string> doGetGitConfig(SqliteConnection& db);
void doReplaceGitConfig(SqliteConnection& db, const std::unordered_map<std::string, std::string>& config);
std::vector<SshKey> doGetSshKeys(SqliteConnection& db);
void doReplaceSshKeys(SqliteConnection& db, const std::vector<SshKey>& rows);
std::vector<HostingAccount> doGetHostingAccounts(SqliteConnection& db);
void doReplaceHostingAccounts(SqliteConnection& db, const std::vector<HostingAccount>& rows);
std::vector<KeyBindingRecord> doGetKeyBindingOverrides(SqliteConnection& db);
void doReplaceKeyBindingOverrides(SqliteConnection& db, const std::vector<KeyBindingRecord>& rows);
std::optional<std::string> doGetProbeMetadata(SqliteConnection& db, const std::string& key);
void doSetProbeMetadata(SqliteConnection& db, const std::string& key, const std::string& value);

// When the value the database holds for a scope ("setting:theme", "table:ssh_keys") was
// made: what a change made earlier, written late, must not write over when it is newer.
std::optional<SettingsChangeStamp> doGetChangeStamp(SqliteConnection& db, const std::string& scope);
/** Every scope that begins with `prefix`, with its stamp, in the order of the scopes. */
std::vector<std::pair<std::string, SettingsChangeStamp>> doGetChangeStamps(SqliteConnection& db, std::string_view prefix);
/** The latest time of any stamp kept; empty when none is. */
std::optional<std::int64_t> doGetLatestChangeTime(SqliteConnection& db);
/** Keeps `stamp` for `scope`. */
void doSetChangeStamp(SqliteConnection& db, const std::string& scope, const SettingsChangeStamp& stamp);
void doRemoveChangeStamp(SqliteConnection& db, const std::string& scope);

} // namespace vantor
