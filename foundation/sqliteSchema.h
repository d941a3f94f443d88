#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

class SqliteConnection;

/** One column as declared: TEXT or INTEGER, no DEFAULT values. */
struct SqliteColumn {
    enum Flag : unsigned { primaryKey = 1, autoincrement = 2, notNull = 4, unique = 8 };

    std::string_view name;
    std::string_view type; // "TEXT" or "INTEGER"
    unsigned flags = 0;
};

struct SqliteTable {
    std::string_view name;
    std::vector<SqliteColumn> columns;
};

/** CREATE TABLE for `table` under the name `as` (the table's own name when empty). */
std::string createTableStatement(const SqliteTable& table, std::string_view as = {});

/**
 * Brings the database to the declared tables and keeps what it holds, in one
 * transaction (nothing changes when any step fails):
 * - a missing table is created;
 * - a table whose columns match (name, type, NOT NULL, primary key) is left alone;
 * - any other table is rebuilt with the declared columns and its rows copied:
 *   shared columns keep their values (NULL becomes '' or 0 where NULL is no
 *   longer allowed), new NOT NULL columns get '' or 0, dropped columns go.
 * Tables are visited in reverse order; tables not declared are left alone.
 * A database that is current already is only read: it needs no write lock,
 * which another program may hold for long.
 */
void syncSchema(SqliteConnection& connection, std::span<const SqliteTable> tables);

} // namespace vantor
