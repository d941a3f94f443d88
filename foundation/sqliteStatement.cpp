/*
 * Wraps one sqlite3_stmt: the constructor compiles the SQL, the bind calls fill its parameters and
 * return the statement for chaining, and step() or run() executes it. The column readers look at
 * the row that step() has just made ready, so call them only after it returned true. Result codes
 * of prepare, bind and step that do not mean success go to fail(), which throws.
 */
#include "foundation/sqliteStatement.h"

#include "foundation/sqliteErrorCategory.h"

#include <sqlite3.h>

#include <utility>

namespace vantor {

SqliteStatement::SqliteStatement(sqlite3* database, std::string_view sql)
    : m_database(database)
{
    // The length is passed along, so the view needs no terminating NUL. With no tail pointer, only
    // the first statement in the text is compiled.
    int result = sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (result != SQLITE_OK)
        fail(result);
}

SqliteStatement::~SqliteStatement()
{
    // Finalizing null does nothing, which lets a moved-from statement be destroyed.
    sqlite3_finalize(m_statement);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_database(other.m_database)
    , m_statement(std::exchange(other.m_statement, nullptr))
{
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
// before step().
SqliteStatement& SqliteStatement::bind(int parameter, std::string_view text)
{
    // An empty text is bound as an empty TEXT, never as NULL.
    int result = sqlite3_bind_text(m_statement, parameter, text.empty() ? "" : text.data(),
                                   static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (result != SQLITE_OK)
        fail(result);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int parameter, int value)
{
    int result = sqlite3_bind_int(m_statement, parameter, value);
    if (result != SQLITE_OK)
        fail(result);
    return *this;
}

SqliteStatement& SqliteStatement::bindInt64(int parameter, std::int64_t value)
{
    int result = sqlite3_bind_int64(m_statement, parameter, value);
    if (result != SQLITE_OK)
        fail(result);
    return *this;
}

bool SqliteStatement::step()
{
    int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    fail(result);
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int(m_statement, column);
}

std::int64_t SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::optional<int> SqliteStatement::columnOptionalInt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return columnInt(column);
}

std::string SqliteStatement::columnText(int column) const
{
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (!text)
        return {};
    // Asked after sqlite3_column_text, which may convert the value, so the count is that of the
    // UTF-8 form. Using it keeps embedded NULs.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

void SqliteStatement::fail(int resultCode) const
{
    // sqlite3_errmsg describes the connection's latest failure, which is this one.
    throw std::system_error(makeSqliteErrorCode(resultCode), sqlite3_errmsg(m_database));
}

} // namespace vantor
