#pragma once

#include <system_error>

namespace vantor {

/** The category "sqlite": values are SQLite result codes, messages SQLite's own texts. */
const std::error_category& sqliteCategory() noexcept;

inline std::error_code makeSqliteErrorCode(int resultCode) noexcept
{
    return {resultCode, sqliteCategory()};
}

} // namespace vantor
