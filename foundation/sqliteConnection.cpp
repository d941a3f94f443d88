/*
 * Wraps one SQLite handle: opening, running SQL, copying a database and turning failing result
 * codes into std::system_error. A new connection waits for locks by SQLite's built-in timeout; the
 * first setLockWait replaces that with a handler that reads its deadline and give-up test from a
 * heap object, which later calls only update. The two rollbacks serve the transaction template in
 * the header while another exception is passing, so they throw nothing and act only if a
 * transaction is still open.
 */
#include "foundation/sqliteConnection.h"

#include "foundation/sqliteErrorCategory.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace vantor {

namespace {

constexpr int busyTimeoutMilliseconds = 5000;

/** SQLite's own busy timeout sleeps 1, 2, 5, 10 … ms; a short wait stays short, so the sleeps are capped lower. */
std::chrono::milliseconds busySleep(int count)
{
    constexpr std::chrono::milliseconds sleeps[] = {std::chrono::milliseconds(1), std::chrono::milliseconds(2),
                                                    std::chrono::milliseconds(5)};
    // SQLite counts its earlier tries for the same lock: 0, 1 and 2 give 1, 2 and 5 ms, and a
    // count of 7 is clamped to index 2, 5 ms again.
    return sleeps[std::min<std::size_t>(std::size_t(count), std::size(sleeps) - 1)];
}

} // namespace

struct SqliteConnection::LockWait {
    std::chrono::steady_clock::time_point deadline;
    std::function<bool()> giveUp;

    static int onBusy(void* self, int count)
    {
        const auto& wait = *static_cast<const LockWait*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (now >= wait.deadline || (wait.giveUp && wait.giveUp()))
            return 0; // SQLITE_BUSY
        // Cut to the time left: with 3 ms to go and a count of 4 it sleeps 3 ms, not 5, and the
        // next call finds the deadline reached.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(busySleep(count), wait.deadline - now));
        return 1; // try the lock again
    }
};

SqliteConnection::SqliteConnection(const std::string& file)
    : m_file(file)
{
    int result = sqlite3_open_v2(file.c_str(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        // Copied before the close below, which frees the handle that owns the text.
        std::string text = m_database ? sqlite3_errmsg(m_database) : sqlite3_errstr(result);
        sqlite3_close(m_database); // a handle comes back even when opening fails
        throw std::system_error(makeSqliteErrorCode(result), "cannot open " + file + ": " + text);
    }
    sqlite3_busy_timeout(m_database, busyTimeoutMilliseconds);
}

SqliteConnection::~SqliteConnection()
{
    // A moved-from connection holds null here, which sqlite3_close accepts as a no-op.
    sqlite3_close(m_database);
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : m_file(std::move(other.m_file))
    , m_database(std::exchange(other.m_database, nullptr))
    , m_lockWait(std::move(other.m_lockWait))
{
}

void SqliteConnection::setLockWait(std::chrono::steady_clock::time_point deadline, std::function<bool()> giveUp)
{
    if (!m_lockWait) {
        m_lockWait = std::make_unique<LockWait>();
        // A connection has one busy handler, so this displaces the timeout set in the constructor.
        sqlite3_busy_handler(m_database, &LockWait::onBusy, m_lockWait.get());
    }
    m_lockWait->deadline = deadline;
    m_lockWait->giveUp = std::move(giveUp);
}

void SqliteConnection::execute(const std::string& sql)
{
    int result = sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw std::system_error(makeSqliteErrorCode(result), sqlite3_errmsg(m_database));
}

void SqliteConnection::copyInto(SqliteConnection& target)
{
    sqlite3_backup* backup = sqlite3_backup_init(target.m_database, "main", m_database, "main");
    if (!backup)
        throw std::system_error(makeSqliteErrorCode(sqlite3_errcode(target.m_database)), sqlite3_errmsg(target.m_database));
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    // A step stopped by a lock returns SQLITE_BUSY while finish can still return SQLITE_OK, so the
    // step's code wins unless it is SQLITE_DONE. Finish runs in either case because it frees the
    // backup.
    const int result = stepped == SQLITE_DONE ? finished : stepped;
    if (result != SQLITE_OK)
        throw std::system_error(makeSqliteErrorCode(result), sqlite3_errstr(result));
}

bool SqliteConnection::hasMoved() const
{
    int moved = 0;
    return sqlite3_file_control(m_database, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

bool SqliteConnection::isInTransaction() const
{
    return sqlite3_get_autocommit(m_database) == 0;
}

void SqliteConnection::rollbackNested() noexcept
{
    // After some failures (SQLITE_FULL, an I/O error) SQLite has rolled back the whole transaction.
    if (isInTransaction())
        sqlite3_exec(m_database, "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr, nullptr);
}

void SqliteConnection::rollback() noexcept
{
    // SQLite may have rolled back by itself already (after SQLITE_FULL, for example).
    if (!sqlite3_get_autocommit(m_database))
        sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace vantor
