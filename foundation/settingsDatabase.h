#pragma once

// The database side of SettingsStore: routines that run on the store's
// database thread against its one connection. None of them calls the store.

#include "foundation/settingsStore.h"
#include "foundation/sqliteConnection.h"
#include "foundation/sqliteSchema.h"

#include <span>

namespace vantor {

/** The eight tables of "vantor.db", in declaration order. */
std::span<const SqliteTable> settingsTables();

/** Opens the file and synchronises the schema; throws std::system_error, leaving a foreign file untouched. */
SqliteConnection openSettingsDatabase(const std::string& file);

std::optional<std::string> doGetSetting(SqliteConnection& db, const std::string& key);
void doSetSetting(SqliteConnection& db, const std::string& key, const std::string& value);
std::optional<int> doGetInt(SqliteConnection& db, const std::string& key);
std::optional<bool> doGetBool(SqliteConnection& db, const std::string& key);
void doRemoveSetting(SqliteConnection& db, const std::string& key);
SettingsStore::WindowGeometry doGetWindowGeometry(SqliteConnection& db);
void doSetWindowGeometry(SqliteConnection& db, const SettingsStore::WindowGeometry& geometry);

std::vector<RecentRepository> doGetRecentRepositories(SqliteConnection& db);
void doReplaceRecentRepositories(SqliteConnection& db, const std::vector<RecentRepository>& rows);
void doRecordRecentRepository(SqliteConnection& db, const RecentRepository& row, std::size_t limit);
void doForgetRecentRepository(SqliteConnection& db, const std::string& localPath);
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

} // namespace vantor
