/*
 * Brings a database's tables in line with their declared columns while keeping the rows of columns
 * that remain. syncSchema first compares by reading alone; only if something differs does it open
 * a transaction, in which a missing table is created and a differing one rebuilt. A rebuild fills
 * a new table under a scratch name from the old one, drops the old one and renames the new. A
 * failure at any step undoes them all, so no table is left half converted.
 */
#include "foundation/sqliteSchema.h"

#include "foundation/sqliteConnection.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <ranges>

namespace vantor {

namespace {

struct ExistingColumn {
    std::string name;
    std::string type;
    bool notNull = false;
    bool primaryKey = false;
};

// Makes an SQL identifier of any name by doubling inner quotes: a"b becomes "a""b".
std::string quoteName(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string upper(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A table that does not exist yields no rows, so an empty result means "missing" to syncSchema.
// Types are put in upper case so that a table created with "integer" still equals a declared
// INTEGER.
std::vector<ExistingColumn> existingColumns(SqliteConnection& connection, std::string_view table)
{
    // table_info rows: cid, name, type, notnull, dflt_value, pk
    auto statement = connection.prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
    statement.bind(1, table);
    std::vector<ExistingColumn> columns;
    while (statement.step())
        columns.push_back({statement.columnText(0), upper(statement.columnText(1)), statement.columnInt(2) != 0,
                           statement.columnInt(3) != 0});
    return columns;
}

// Compares by position, so the same columns in another order count as different. UNIQUE and
// AUTOINCREMENT take no part in the comparison.
bool matches(const SqliteTable& table, const std::vector<ExistingColumn>& existing)
{
    if (existing.size() != table.columns.size())
        return false;
    for (std::size_t i = 0; i < existing.size(); ++i) {
        const auto& declared = table.columns[i];
        if (existing[i].name != declared.name || existing[i].type != declared.type ||
            existing[i].notNull != ((declared.flags & SqliteColumn::notNull) != 0) ||
            existing[i].primaryKey != ((declared.flags & SqliteColumn::primaryKey) != 0))
            return false;
    }
    return true;
}

std::string emptyValueOf(const SqliteColumn& column)
{
    return column.type == "INTEGER" ? "0" : "''";
}

void rebuild(SqliteConnection& connection, const SqliteTable& table, const std::vector<ExistingColumn>& existing)
{
    std::string scratch = std::string(table.name) + "_sync_new";
    // A leftover table of this name would make the CREATE below fail.
    connection.execute("DROP TABLE IF EXISTS " + quoteName(scratch));
    connection.execute(createTableStatement(table, scratch));

    std::string targets;
    std::string values;
    for (const auto& column : table.columns) {
        bool kept = std::ranges::any_of(existing, [&](const auto& e) { return e.name == column.name; });
        bool required = (column.flags & SqliteColumn::notNull) != 0;
        // A new column that may be NULL is left out of both lists; one that is NOT NULL needs a
        // value for every old row.
        if (!kept && !required)
            continue; // stays NULL
        std::string value = kept ? quoteName(column.name) : emptyValueOf(column);
        // The old column may have allowed NULL, which the new constraint would refuse. A kept
        // INTEGER column "port" is read as COALESCE("port", 0), while a new one is filled with
        // plain 0.
        if (kept && required)
            value = "COALESCE(" + value + ", " + emptyValueOf(column) + ")";
        targets += (targets.empty() ? "" : ", ") + quoteName(column.name);
        values += (values.empty() ? "" : ", ") + value;
    }
    // With no column to fill, the INSERT would have an empty list, which is not valid SQL.
    if (!targets.empty())
        connection.execute("INSERT INTO " + quoteName(scratch) + " (" + targets + ") SELECT " + values + " FROM " +
                           quoteName(table.name));
    // The old table has to go first, as the rename needs its name to be free.
    connection.execute("DROP TABLE " + quoteName(table.name));
    connection.execute("ALTER TABLE " + quoteName(scratch) + " RENAME TO " + quoteName(table.name));
}

/** Whether every declared table is there with its declared columns: syncSchema would change nothing. Reads only. */
bool isSchemaCurrent(SqliteConnection& connection, std::span<const SqliteTable> tables)
{
    return std::ranges::all_of(tables, [&](const SqliteTable& table) { return matches(table, existingColumns(connection, table.name)); });
}

} // namespace

std::string createTableStatement(const SqliteTable& table, std::string_view as)
{
    std::string sql = "CREATE TABLE " + quoteName(as.empty() ? table.name : as) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const auto& column = table.columns[i];
        sql += (i ? ", " : "") + quoteName(column.name) + ' ' + std::string(column.type);
        if (column.flags & SqliteColumn::primaryKey)
            sql += " PRIMARY KEY";
        // SQLite's grammar accepts AUTOINCREMENT only directly after PRIMARY KEY, so these two
        // checks must stay in this order.
        if (column.flags & SqliteColumn::autoincrement)
            sql += " AUTOINCREMENT";
        if (column.flags & SqliteColumn::unique)
            sql += " UNIQUE";
        if (column.flags & SqliteColumn::notNull)
            sql += " NOT NULL";
    }
    return sql + ")";
}

void syncSchema(SqliteConnection& connection, std::span<const SqliteTable> tables)
{
    // A current schema returns before any transaction begins, so the usual opening asks for no
    // write lock.
    if (isSchemaCurrent(connection, tables))
        return;
    connection.transaction([&] {
        for (const auto& table : tables | std::views::reverse) {
            // Read again inside the transaction, since another connection may have changed the
            // table after the check above.
            auto existing = existingColumns(connection, table.name);
            if (existing.empty())
                connection.execute(createTableStatement(table));
            else if (!matches(table, existing))
                rebuild(connection, table, existing);
        }
    });
}

} // namespace vantor
