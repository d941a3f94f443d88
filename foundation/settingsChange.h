#pragma once

// One change a SettingsStore makes to its database, as a value: kept while
// another program holds the database, written in order once it answers, and
// kept on disk across a quit (settingsJournal.h) in the text form below.

#include "foundation/settingsChangeStamp.h"
#include "foundation/settingsStore.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vantor {

class SqliteConnection;

namespace settingsChange {

struct SetSetting {
    std::string key;
    std::string value;
};
struct RemoveSetting {
    std::string key;
};
struct SetWindowGeometry {
    SettingsStore::WindowGeometry geometry;
};
struct ReplaceRecentRepositories {
    std::vector<RecentRepository> rows;
};
struct RecordRecentRepository {
    RecentRepository row;
    std::size_t limit = 0;
};
struct ForgetRecentRepository {
    std::string localPath;
};
struct ReplaceGitInstallations {
    std::vector<GitInstallation> rows;
};
struct ReplaceGitConfig {
    std::unordered_map<std::string, std::string> config;
};
struct ReplaceSshKeys {
    std::vector<SshKey> rows;
};
struct ReplaceHostingAccounts {
    std::vector<HostingAccount> rows;
};
struct ReplaceKeyBindingOverrides {
    std::vector<KeyBindingRecord> rows;
};
struct SetProbeMetadata {
    std::string key;
    std::string value;
};

} // namespace settingsChange

using SettingsChange = std::variant<settingsChange::SetSetting, settingsChange::RemoveSetting,
                                    settingsChange::SetWindowGeometry, settingsChange::ReplaceRecentRepositories,
                                    settingsChange::RecordRecentRepository, settingsChange::ForgetRecentRepository,
                                    settingsChange::ReplaceGitInstallations, settingsChange::ReplaceGitConfig,
                                    settingsChange::ReplaceSshKeys, settingsChange::ReplaceHostingAccounts,
                                    settingsChange::ReplaceKeyBindingOverrides, settingsChange::SetProbeMetadata>;

/** A change with the time it was made. */
struct StampedSettingsChange {
    SettingsChangeStamp stamp;
    SettingsChange change;
};

enum class SettingsChangeOrigin {
    madeNow,     // by a call that is writing it: the newest there is, written over whatever the database holds
    madeEarlier, // kept while the database was held, written late: never over a value made after it
};

/**
 * Makes `change` in `db`, as the store's operation of the same name does, in
 * one transaction (a savepoint inside the caller's), and keeps its stamp for
 * each scope it writes. One made earlier leaves alone each scope whose value
 * was made at or after its stamp, so writing it a second time changes
 * nothing; a recent repository it records goes where its time puts it among
 * the others. Throws as the operation does, having changed nothing.
 */
void applySettingsChange(SqliteConnection& db, const StampedSettingsChange& stamped, SettingsChangeOrigin origin);

/**
 * What `change` writes, one name per part that holds one value ("setting:theme",
 * "probe:<key>", "table:ssh_keys", "recent:<folder>"): a later change of the
 * same scope makes this one's part of no account.
 */
std::vector<std::string> settingsChangeScopes(const SettingsChange& change);

/** What `change` changes, for the log: "the setting \"theme\"", "the key bindings". */
std::string describeSettingsChange(const SettingsChange& change);

/**
 * One line without a line break: the change's name, then its fields, each
 * after a tab, with backslash, tab, line feed and carriage return escaped.
 * Any bytes survive, UTF-8 or not.
 */
std::string encodeSettingsChange(const SettingsChange& change);
/** The change `encodeSettingsChange` made `line` from; empty when the line is no such change. */
std::optional<SettingsChange> decodeSettingsChange(std::string_view line);

} // namespace vantor
