/*
 * Gives SQLite result codes a std::error_category with SQLite's own messages; a single static
 * instance is shared because categories compare by address.
 */
#include "foundation/sqliteErrorCategory.h"

#include <sqlite3.h>

namespace vantor {

namespace {

class SqliteCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "sqlite"; }
    std::string message(int code) const override { return sqlite3_errstr(code); }
};

} // namespace

const std::error_category& sqliteCategory() noexcept
{
    static const SqliteCategory category;
    return category;
}

} // namespace vantor
