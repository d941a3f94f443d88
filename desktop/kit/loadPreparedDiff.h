#pragma once

#include "diff/preparedDiff.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <string>
#include <system_error>

namespace vantor::desktop {

class GitRepoLoader;

/**
 * Awaits `textLoad`, one of `loader`'s diff queries, then parses the text and
 * builds its display rows (prepareDiff) on the same worker: for a long diff
 * that is tens of milliseconds the UI thread must not spend. Holds `loader`
 * until the query ends, so a page closed meanwhile cannot pull it away.
 */
boost::asio::awaitable<std::expected<vantor::diff::PreparedDiff, std::error_code>> loadPreparedDiff(
    std::shared_ptr<GitRepoLoader> loader, boost::asio::awaitable<std::expected<std::string, std::error_code>> textLoad);

} // namespace vantor::desktop
