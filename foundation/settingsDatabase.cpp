/*
 * Holds the schema of the settings database, and reads and writes its tables through a connection
 * the caller passes in. Opening checks the file's pages before it brings the tables in line with
 * the schema, so a damaged file is refused before the schema is touched. Readers turn rows into
 * records, and the replacing functions empty a table and insert the given rows in one transaction.
 * Change stamps live in a table of their own, and nothing here ties a value to its stamp: a caller
 * that writes both has to do so within one transaction.
 */
#include "foundation/settingsDatabase.h"

#include "foundation/sqliteErrorCategory.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace vantor {

namespace {

using C = SqliteColumn;
// notNull is spelled out because SQLite lets a primary key hold NULL unless it is an INTEGER one.
constexpr unsigned textKey = C::primaryKey | C::notNull;
// With AUTOINCREMENT an id is not given out twice: after a table is emptied, new rows go on from
// the highest id it has had, so an old id can't come to mean another row.
constexpr unsigned rowId = C::primaryKey | C::autoincrement;
constexpr unsigned required = C::notNull;
constexpr unsigned uniqueRequired = C::unique | C::notNull;

// The statements below name these tables and columns again as text, so a rename has to be made in
// both places. A new required column also has to be added to the table's INSERT or REPLACE, which
// would otherwise fail for want of a value.
const std::array<SqliteTable, 9> tables = {{
    {"settings", {{"key", "TEXT", textKey}, {"value", "TEXT", required}}},
    {"git_installations",
     {{"id", "INTEGER", rowId}, {"path", "TEXT", uniqueRequired}, {"version", "TEXT", required},
      {"is_primary", "INTEGER", required}}},
    {"git_config", {{"key", "TEXT", textKey}, {"value", "TEXT", required}}},
    {"ssh_keys",
     {{"id", "INTEGER", rowId}, {"path", "TEXT", uniqueRequired}, {"loaded_in_agent", "INTEGER", required},
      {"key_type", "TEXT", required}, {"fingerprint", "TEXT", required}, {"hosts", "TEXT", required}}},
    {"probe_metadata", {{"key", "TEXT", textKey}, {"value", "TEXT", required}}},
    {"recent_repositories",
     {{"id", "INTEGER", rowId}, {"name", "TEXT", required}, {"remote", "TEXT", required},
      {"local_path", "TEXT", required}, {"last_opened", "TEXT", required}}},
    {"hosting_accounts",
     {{"id", "INTEGER", rowId}, {"host", "TEXT", uniqueRequired}, {"username", "TEXT", required},
      {"credential", "TEXT", required}, {"scopes", "TEXT", required}, {"expires_at", "TEXT", required},
      {"description", "TEXT", required}}},
    {"key_bindings", {{"command_id", "TEXT", textKey}, {"shortcut", "TEXT", required}}},
    {"change_stamps",
     {{"scope", "TEXT", textKey}, {"made_at", "INTEGER", required}, {"client", "TEXT", required},
      {"sequence", "INTEGER", required}}},
}};

// Reads every row of a SELECT into records.
template<typename Record, typename ReadRow>
std::vector<Record> readAll(SqliteConnection& db, std::string_view sql, ReadRow readRow)
{
    // `readRow` gets the statement itself, standing on a row; its column numbers count from 0 in
    // the order of the SELECT list.
    auto statement = db.prepare(sql);
    std::vector<Record> rows;
    while (statement.step())
        rows.push_back(readRow(statement));
    return rows;
}

// Empties a table and writes `rows` in order, inside the caller's transaction.
template<typename Rows, typename BindRow>
void writeAll(SqliteConnection& db, std::string_view table, std::string_view insertSql, const Rows& rows, BindRow bindRow)
{
    // SQLite can't bind a table name as a parameter, so it is joined into the text. Quotes in it
    // are not escaped: pass only literals.
    db.execute("DELETE FROM \"" + std::string(table) + '"');
    for (const auto& row : rows) {
        auto statement = db.prepare(insertSql);
        bindRow(statement, row);
        statement.run();
    }
}

// Empties a table and writes `rows` in order, as one transaction.
template<typename Rows, typename BindRow>
void replaceAll(SqliteConnection& db, std::string_view table, std::string_view insertSql, const Rows& rows,
                BindRow bindRow)
{
    // The delete and the inserts take effect together, so a row the table refuses leaves the old
    // rows in place. Within applySettingsChange this nests in the transaction already open.
    db.transaction([&] { writeAll(db, table, insertSql, rows, bindRow); });
}

std::optional<std::string> getKeyValue(SqliteConnection& db, std::string_view sql, const std::string& key)
{
    auto statement = db.prepare(sql);
    statement.bind(1, key);
    // No row means the key is not stored, which differs from a stored empty text: that comes back
    // as an empty string.
    if (!statement.step())
        return std::nullopt;
    return statement.columnText(0);
}

void setKeyValue(SqliteConnection& db, std::string_view sql, const std::string& key, const std::string& value)
{
    // Relies on the key being the table's primary key: REPLACE drops a row with the same key
    // before it inserts, so a key keeps one value.
    db.prepare(sql).bind(1, key).bind(2, value).run();
}

} // namespace

std::span<const SqliteTable> settingsTables()
{
    return tables;
}

SqliteConnection openSettingsDatabase(const std::string& file)
{
    try {
        SqliteConnection db(file);
        checkSettingsDatabase(db);
        syncSchema(db, tables);
        return db;
    } catch (const std::system_error& error) {
        // The new error keeps the code but not the first one's own text, such as "quick check
        // failed".
        throw settingsDatabaseNotOpened(error, file);
    }
}

void checkSettingsDatabase(SqliteConnection& db)
{
    // A file whose header is intact may still have broken pages.
    auto check = db.prepare("PRAGMA quick_check");
    // A sound file gives the single row "ok" and a broken one gives rows that describe the damage,
    // so the first row decides. The check does not compare indexes with their tables, as the
    // slower integrity_check does.
    if (check.step() && check.columnText(0) == "ok")
        return;
    throw std::system_error(makeSqliteErrorCode(SQLITE_CORRUPT), "quick check failed");
}

std::system_error settingsDatabaseNotOpened(const std::system_error& error, const std::string& file)
{
    // Name the file: this message is what the user sees when start-up fails.
    return std::system_error(error.code(), "cannot open settings database " + file);
}

std::optional<std::string> doGetSetting(SqliteConnection& db, const std::string& key)
{
    return getKeyValue(db, "SELECT \"value\" FROM \"settings\" WHERE \"key\" = ?1", key);
}

void doSetSetting(SqliteConnection& db, const std::string& key, const std::string& value)
{
    setKeyValue(db, "REPLACE INTO \"settings\" (\"key\", \"value\") VALUES (?1, ?2)", key, value);
}

std::optional<int> doGetInt(SqliteConnection& db, const std::string& key)
{
    auto text = doGetSetting(db, key);
    if (!text)
        return std::nullopt;
    try {
        // stoi skips leading spaces and stops at the first character that is no digit: "12px"
        // gives 12, while "px" or a number too large for int throws and counts as not set.
        return std::stoi(*text, nullptr, 10);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<bool> doGetBool(SqliteConnection& db, const std::string& key)
{
    auto text = doGetSetting(db, key);
    if (!text)
        return std::nullopt;
    // Other stored text, "TRUE" and "yes" included, is false rather than unset, so a caller's
    // default applies only when the key is missing.
    return *text == "true" || *text == "1";
}

void doRemoveSetting(SqliteConnection& db, const std::string& key)
{
    // Only the value goes. The stamp of the setting's scope is in another table and stays, so an
    // older write of the key that comes late is still refused.
    db.prepare("DELETE FROM \"settings\" WHERE \"key\" = ?1").bind(1, key).run();
}

SettingsStore::WindowGeometry doGetWindowGeometry(SqliteConnection& db)
{
    SettingsStore::WindowGeometry geometry;
    // Each field falls back on its own: an unreadable width gives 800 while the stored height is
    // still used. The keys have to match those setWindowGeometry in settingsChangeApply.cpp
    // writes.
    geometry.x = doGetInt(db, "window.x").value_or(0);
    geometry.y = doGetInt(db, "window.y").value_or(0);
    geometry.width = doGetInt(db, "window.width").value_or(800);
    geometry.height = doGetInt(db, "window.height").value_or(600);
    geometry.maximized = doGetBool(db, "window.maximized").value_or(false);
    return geometry;
}

std::vector<RecentRepository> doGetRecentRepositories(SqliteConnection& db)
{
    // Ids rise as rows are inserted, so the list comes back in the order it was written, the
    // newest last. recordRecent depends on this when it cuts the oldest from the front.
    return readAll<RecentRepository>(
        db, "SELECT \"id\", \"name\", \"remote\", \"local_path\", \"last_opened\" FROM \"recent_repositories\" ORDER BY \"id\"",
        [](const SqliteStatement& row) {
            return RecentRepository {row.columnOptionalInt(0), row.columnText(1), row.columnText(2), row.columnText(3),
                                     row.columnText(4)};
        });
}

void doWriteRecentRepositories(SqliteConnection& db, const std::vector<RecentRepository>& rows)
{
    // Opens no transaction, unlike the replacing functions: without one around the call, a failure
    // midway would leave the list empty or cut short. The records' ids are not written, and each
    // row gets a new one. local_path is not unique in the schema, so two rows for one folder are
    // both kept.
    writeAll(db, "recent_repositories",
             "INSERT INTO \"recent_repositories\" (\"name\", \"remote\", \"local_path\", \"last_opened\") VALUES (?1, ?2, ?3, ?4)",
             rows, [](SqliteStatement& insert, const RecentRepository& row) {
                 insert.bind(1, row.name).bind(2, row.remote).bind(3, row.local_path).bind(4, row.last_opened);
             });
}

std::vector<GitInstallation> doGetGitInstallations(SqliteConnection& db)
{
    // Git discovery tries the installations in this order.
    return readAll<GitInstallation>(
        db, "SELECT \"id\", \"path\", \"version\", \"is_primary\" FROM \"git_installations\" ORDER BY \"id\"",
        [](const SqliteStatement& row) {
            return GitInstallation {row.columnOptionalInt(0), row.columnText(1), row.columnText(2), row.columnInt(3) != 0};
        });
}

void doReplaceGitInstallations(SqliteConnection& db, const std::vector<GitInstallation>& rows)
{
    // The ids in the records are ignored; the order of `rows` decides the new ones, and with them
    // the order in which discovery tries the installations. A path given twice breaks the unique
    // rule and undoes the whole replacement.
    replaceAll(db, "git_installations",
               "INSERT INTO \"git_installations\" (\"path\", \"version\", \"is_primary\") VALUES (?1, ?2, ?3)", rows,
               [](SqliteStatement& insert, const GitInstallation& row) {
                   insert.bind(1, row.path).bind(2, row.version).bind(3, row.is_primary ? 1 : 0);
               });
}

std::unordered_map<std::string, std::string> doGetGitConfig(SqliteConnection& db)
{
    auto rows = readAll<GitConfig>(db, "SELECT \"key\", \"value\" FROM \"git_config\"", [](const SqliteStatement& row) {
        return GitConfig {row.columnText(0), row.columnText(1)};
    });
    std::unordered_map<std::string, std::string> config;
    // The key is the table's primary key, so no entry is dropped here as a duplicate. The map
    // keeps no order, which is why the SELECT asks for none.
    for (auto& row : rows)
        config.try_emplace(std::move(row.key), std::move(row.value));
    return config;
}

void doReplaceGitConfig(SqliteConnection& db, const std::unordered_map<std::string, std::string>& config)
{
    replaceAll(db, "git_config", "REPLACE INTO \"git_config\" (\"key\", \"value\") VALUES (?1, ?2)", config,
               [](SqliteStatement& insert, const auto& entry) { insert.bind(1, entry.first).bind(2, entry.second); });
}

std::vector<SshKey> doGetSshKeys(SqliteConnection& db)
{
    return readAll<SshKey>(
        db,
        "SELECT \"id\", \"path\", \"loaded_in_agent\", \"key_type\", \"fingerprint\", \"hosts\" FROM \"ssh_keys\" ORDER BY \"id\"",
        [](const SqliteStatement& row) {
            return SshKey {row.columnOptionalInt(0), row.columnText(1), row.columnInt(2) != 0,
                           row.columnText(3),        row.columnText(4), row.columnText(5)};
        });
}

void doReplaceSshKeys(SqliteConnection& db, const std::vector<SshKey>& rows)
{
    replaceAll(db, "ssh_keys",
               "INSERT INTO \"ssh_keys\" (\"path\", \"loaded_in_agent\", \"key_type\", \"fingerprint\", \"hosts\") VALUES (?1, ?2, ?3, ?4, ?5)",
               rows, [](SqliteStatement& insert, const SshKey& row) {
                   // The numbers match those in doGetSshKeys although parameters count from 1 and
                   // columns from 0: reading has the id at 0, and the INSERT leaves it out.
                   insert.bind(1, row.path).bind(2, row.loaded_in_agent ? 1 : 0).bind(3, row.key_type);
                   insert.bind(4, row.fingerprint).bind(5, row.hosts);
               });
}

std::vector<HostingAccount> doGetHostingAccounts(SqliteConnection& db)
{
    return readAll<HostingAccount>(db,
                                   "SELECT \"id\", \"host\", \"username\", \"credential\", \"scopes\", \"expires_at\", "
                                   "\"description\" FROM \"hosting_accounts\" ORDER BY \"id\"",
                                   [](const SqliteStatement& row) {
                                       // The values go in by position. Six texts follow the id, so
                                       // a change in the order of the SELECT list would still
                                       // compile and put them in the wrong fields.
                                       return HostingAccount {row.columnOptionalInt(0), row.columnText(1),
                                                              row.columnText(2),        row.columnText(3),
                                                              row.columnText(4),        row.columnText(5),
                                                              row.columnText(6)};
                                   });
}

void doReplaceHostingAccounts(SqliteConnection& db, const std::vector<HostingAccount>& rows)
{
    // The host is unique, so there is one account per host: a second row for the same host makes
    // the INSERT fail, and the old accounts stay.
    replaceAll(db, "hosting_accounts",
               "INSERT INTO \"hosting_accounts\" (\"host\", \"username\", \"credential\", \"scopes\", \"expires_at\", "
               "\"description\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               rows, [](SqliteStatement& insert, const HostingAccount& row) {
                   insert.bind(1, row.host).bind(2, row.username).bind(3, row.credential);
                   insert.bind(4, row.scopes).bind(5, row.expires_at).bind(6, row.description);
               });
}

std::vector<KeyBindingRecord> doGetKeyBindingOverrides(SqliteConnection& db)
{
    // The table has no numeric id, so the rows come back sorted by command, not in the order they
    // were given.
    return readAll<KeyBindingRecord>(db,
                                     "SELECT \"command_id\", \"shortcut\" FROM \"key_bindings\" ORDER BY \"command_id\"",
                                     [](const SqliteStatement& row) {
                                         return KeyBindingRecord {row.columnText(0), row.columnText(1)};
                                     });
}

void doReplaceKeyBindingOverrides(SqliteConnection& db, const std::vector<KeyBindingRecord>& rows)
{
    // Of two rows for the same command the later one wins, where the plain INSERTs of other tables
    // would fail on a repeated unique value.
    replaceAll(db, "key_bindings", "REPLACE INTO \"key_bindings\" (\"command_id\", \"shortcut\") VALUES (?1, ?2)", rows,
               [](SqliteStatement& insert, const KeyBindingRecord& row) {
                   insert.bind(1, row.command_id).bind(2, row.shortcut);
               });
}

std::optional<std::string> doGetProbeMetadata(SqliteConnection& db, const std::string& key)
{
    return getKeyValue(db, "SELECT \"value\" FROM \"probe_metadata\" WHERE \"key\" = ?1", key);
}

void doSetProbeMetadata(SqliteConnection& db, const std::string& key, const std::string& value)
{
    // Probe values have a table of their own, so a key here can't clash with a setting of the same
    // name; their stamps are kept apart by the "probe:" and "setting:" prefixes.
    setKeyValue(db, "REPLACE INTO \"probe_metadata\" (\"key\", \"value\") VALUES (?1, ?2)", key, value);
}

namespace {

// Reads made_at, client and sequence from three columns in a row, so a SELECT has to list them in
// that order. SQLite's integers are signed: the cast here undoes the one in doSetChangeStamp, and
// a sequence past the signed range survives.
SettingsChangeStamp readChangeStamp(const SqliteStatement& row, int firstColumn)
{
    return {row.columnInt64(firstColumn), row.columnText(firstColumn + 1),
            static_cast<std::uint64_t>(row.columnInt64(firstColumn + 2))};
}

} // namespace

std::optional<SettingsChangeStamp> doGetChangeStamp(SqliteConnection& db, const std::string& scope)
{
    auto statement = db.prepare("SELECT \"made_at\", \"client\", \"sequence\" FROM \"change_stamps\" WHERE \"scope\" = ?1");
    statement.bind(1, scope);
    // No row means no time is known for the scope, which mayWrite takes as leave to write.
    if (!statement.step())
        return std::nullopt;
    return readChangeStamp(statement, 0);
}

std::vector<std::pair<std::string, SettingsChangeStamp>> doGetChangeStamps(SqliteConnection& db, std::string_view prefix)
{
    // Compares the first characters instead of using LIKE, where % and _ are wildcards and ASCII
    // case is ignored. For the prefix "recent:", of length 7, "recent:/a" matches and
    // "table:recent_repositories" does not.
    auto statement = db.prepare("SELECT \"scope\", \"made_at\", \"client\", \"sequence\" FROM \"change_stamps\" "
                                "WHERE substr(\"scope\", 1, length(?1)) = ?1 ORDER BY \"scope\"");
    statement.bind(1, prefix);
    std::vector<std::pair<std::string, SettingsChangeStamp>> stamps;
    while (statement.step())
        stamps.emplace_back(statement.columnText(0), readChangeStamp(statement, 1));
    return stamps;
}

std::optional<std::int64_t> doGetLatestChangeTime(SqliteConnection& db)
{
    auto statement = db.prepare("SELECT max(\"made_at\") FROM \"change_stamps\"");
    // max() over an empty table still gives one row, holding NULL, so a successful step alone does
    // not mean there is a stamp.
    if (!statement.step() || statement.isNull(0))
        return std::nullopt;
    return statement.columnInt64(0);
}

void doSetChangeStamp(SqliteConnection& db, const std::string& scope, const SettingsChangeStamp& stamp)
{
    // Replaces the scope's stamp even when the one held is later. Whether a change may do so is
    // settled before the call, by mayWrite or RecentListTimes.
    db.prepare("REPLACE INTO \"change_stamps\" (\"scope\", \"made_at\", \"client\", \"sequence\") VALUES (?1, ?2, ?3, ?4)")
        .bind(1, scope)
        .bindInt64(2, stamp.madeAt)
        .bind(3, stamp.client)
        .bindInt64(4, static_cast<std::int64_t>(stamp.sequence))
        .run();
}

void doRemoveChangeStamp(SqliteConnection& db, const std::string& scope)
{
    // replaceRecent uses this once the whole list's stamp stands for a folder. A scope without a
    // stamp matches no row, which is no error.
    db.prepare("DELETE FROM \"change_stamps\" WHERE \"scope\" = ?1").bind(1, scope).run();
}

} // namespace vantor
