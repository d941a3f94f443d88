#pragma once

// Another program's hold on the settings database (a second client, a backup
// tool, an sqlite3 shell), for tests of what the client does meanwhile.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::testing {

/** Another program's connection to the database, holding it (BEGIN EXCLUSIVE) until released. */
class HeldDatabase {
public:
    explicit HeldDatabase(const std::filesystem::path& file)
    {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &m_database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // The client's own reads and writes (a worker's, one kept for later) end within moments: wait them out.
        sqlite3_busy_timeout(m_database, 60'000);
        EXPECT_EQ(sqlite3_exec(m_database, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_database);
    }
    ~HeldDatabase()
    {
        release();
        sqlite3_close(m_database);
    }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    void release()
    {
        if (sqlite3_get_autocommit(m_database) == 0)
            sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    struct RecentRow {
        std::filesystem::path path;
        std::string lastOpened;
    };
    /** The recent list as the file holds it, oldest first. */
    std::vector<RecentRow> recentRows()
    {
        std::vector<RecentRow> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_database, "SELECT local_path, last_opened FROM recent_repositories ORDER BY id",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            const auto text = [&](int column) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column))); };
            rows.push_back({ std::filesystem::weakly_canonical(text(0)), text(1) }); // a row may name a folder that is gone
        }
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* m_database = nullptr;
};

} // namespace vantor::testing
