#pragma once

// One change a SettingsStore makes to its database, as a value: kept while
// another program holds the database, written in order once it answers, and
// kept on disk across a quit (settingsJournal.h) in the text form below.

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

/** Makes `change` in `db`, as the store's operation of the same name does; throws as it does. */
void applySettingsChange(SqliteConnection& db, const SettingsChange& change);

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
