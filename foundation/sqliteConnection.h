#pragma once

#include "foundation/sqliteStatement.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace vantor {

/**
 * One open SQLite database, closed by the destructor. Use it from one thread
 * at a time. A connection waits up to five seconds for a lock another process
 * holds (a second running instance) before a statement fails with SQLITE_BUSY,
 * until setLockWait says otherwise.
 * Failures throw std::system_error (category "sqlite", SQLite's text).
 */
class SqliteConnection {
public:
    /** Opens the file for reading and writing, creating it when missing. */
    explicit SqliteConnection(const std::string& file);
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&&) = delete;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    /** Runs one or more statements that return no rows. */
    void execute(const std::string& sql);
    SqliteStatement prepare(std::string_view sql) { return SqliteStatement(m_database, sql); }

    /**
     * Runs `body` inside one write transaction: committed when it returns,
     * rolled back when it (or the commit) throws, and the exception passed on.
     * Inside another transaction it is a savepoint of it: what `body` did is
     * undone alone when it throws, and the outer transaction goes on.
     */
    template<typename Body>
    void transaction(Body&& body)
    {
        const bool outermost = !isInTransaction();
        execute(outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");
        try {
            body();
            execute(outermost ? "COMMIT" : "RELEASE nested");
        } catch (...) {
            if (outermost)
                rollback();
            else
                rollbackNested();
            throw;
        }
    }

    /** Whether a transaction is open on this connection. */
    bool isInTransaction() const;

    /**
     * From now on a statement that meets a lock another connection holds
     * waits for it, in short sleeps, until `deadline` at the latest, and no
     * longer once `giveUp` (asked before each sleep; may be empty) says so;
     * then it fails with SQLITE_BUSY. A past deadline still tries the lock
     * once: a lock that is free is taken.
     */
    void setLockWait(std::chrono::steady_clock::time_point deadline, std::function<bool()> giveUp = {});

    /**
     * Makes `target` a copy of this database (SQLite's online backup), taking
     * this one's read lock as a statement does. Throws, leaving `target` as it
     * was, when this one cannot be read.
     */
    void copyInto(SqliteConnection& target);

    /**
     * Whether the file this connection has open is no longer the one at its
     * path: deleted (with its folder or not), renamed, or replaced. Reads
     * still see the old file; writes to it would reach no path.
     */
    bool hasMoved() const;

    const std::string& file() const { return m_file; }

private:
    struct LockWait;

    void rollback() noexcept;
    void rollbackNested() noexcept;

    std::string m_file;
    sqlite3* m_database = nullptr;
    std::unique_ptr<LockWait> m_lockWait; // on the heap: SQLite keeps its address across moves
};

} // namespace vantor
