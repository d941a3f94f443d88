#include "foundation/sqliteConnection.h"

#include "foundation/sqliteErrorCategory.h"

#include <sqlite3.h>

#include <utility>

namespace vantor {

namespace {

constexpr int busyTimeoutMilliseconds = 5000;

} // namespace

SqliteConnection::SqliteConnection(const std::string& file)
    : m_file(file)
{
    int result = sqlite3_open_v2(file.c_str(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        std::string text = m_database ? sqlite3_errmsg(m_database) : sqlite3_errstr(result);
        sqlite3_close(m_database); // a handle comes back even when opening fails
        throw std::system_error(makeSqliteErrorCode(result), "cannot open " + file + ": " + text);
    }
    sqlite3_busy_timeout(m_database, busyTimeoutMilliseconds);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close(m_database);
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : m_file(std::move(other.m_file))
    , m_database(std::exchange(other.m_database, nullptr))
{
}

void SqliteConnection::execute(const std::string& sql)
{
    int result = sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw std::system_error(makeSqliteErrorCode(result), sqlite3_errmsg(m_database));
}

void SqliteConnection::rollback() noexcept
{
    // SQLite may have rolled back by itself already (after SQLITE_FULL, for example).
    if (!sqlite3_get_autocommit(m_database))
        sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace vantor
