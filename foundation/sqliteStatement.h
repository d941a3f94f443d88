#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor {

/**
 * One prepared statement, finalised by the destructor. Parameters are numbered
 * from 1, result columns from 0, as in SQLite. Failures throw std::system_error
 * with the SQLite result code (category "sqlite") and SQLite's error text.
 * Booleans are bound as the integers 0 and 1.
 */
class SqliteStatement {
public:
    SqliteStatement(sqlite3* database, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int parameter, std::string_view text);
    SqliteStatement& bind(int parameter, int value);
    SqliteStatement& bindInt64(int parameter, std::int64_t value);

    /** Runs to the next row: true when a row is ready, false when the statement is done. */
    bool step();
    /** Runs to completion, ignoring rows. */
    void run();

    bool isNull(int column) const;
    int columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    /** Empty for NULL. */
    std::optional<int> columnOptionalInt(int column) const;
    /** NULL reads as the empty text. */
    std::string columnText(int column) const;

private:
    [[noreturn]] void fail(int resultCode) const;

    sqlite3* m_database;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace vantor
