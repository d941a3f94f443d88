#pragma once

#include "desktop/loader/diffText.h"
#include "diff/preparedDiff.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <string>
#include <system_error>

namespace vantor::desktop {

class GitRepoLoader;

/** One file's diff ready for a diff pane: its rows and what the loader found out about it. */
struct ShownDiff {
    vantor::diff::PreparedDiff diff;
    DiffExtent extent;
    /** The lines of git's diff that the rows show (all of them unless the read was cut). */
    std::uint64_t shownLines = 0;
    /** git's "Binary files a/x and b/x differ", each path as the user names it (binaryNoticeOf); else empty. */
    std::string binaryNotice;
};

/**
 * Awaits `textLoad`, one of `loader`'s diff queries, then parses the text and
 * builds its display rows (prepareDiff) on the same worker: for a long diff
 * that is tens of milliseconds the UI thread must not spend. Holds `loader`
 * until the query ends, so a page closed meanwhile cannot pull it away.
 */
boost::asio::awaitable<std::expected<ShownDiff, std::error_code>> loadPreparedDiff(
    std::shared_ptr<GitRepoLoader> loader, boost::asio::awaitable<std::expected<DiffText, std::error_code>> textLoad);

/** Whether a diff load ended because it was stopped (a newer load of the pane took its place). */
bool wasStopped(const std::exception_ptr& error, const std::expected<ShownDiff, std::error_code>& result);

} // namespace vantor::desktop
