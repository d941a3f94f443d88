/*
 * Turns a loader's diff text into what a diff pane shows, and tells a stopped load from a failed
 * one.
 */
#include "desktop/kit/loadPreparedDiff.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/kit/binaryNotice.h"
#include "desktop/loader/gitRepoLoader.h"

#include <algorithm>

namespace vantor::desktop {

boost::asio::awaitable<std::expected<ShownDiff, std::error_code>> loadPreparedDiff(
    std::shared_ptr<GitRepoLoader> loader, boost::asio::awaitable<std::expected<DiffText, std::error_code>> textLoad)
{
    auto text = co_await std::move(textLoad);
    if (!text)
        co_return std::unexpected(text.error());
    ShownDiff shown;
    shown.diff = vantor::diff::prepareDiff(text->text);
    shown.extent = text->extent;
    // Counts line ends, so a last line without one is left out: "a\nb" gives 1.
    shown.shownLines = std::uint64_t(std::ranges::count(text->text, '\n'));
    if (shown.diff.file.binary)
        shown.binaryNotice = binaryNoticeOf(text->text);
    co_return shown;
}

bool wasStopped(const std::exception_ptr& error, const std::expected<ShownDiff, std::error_code>& result)
{
    // The exception decides before the result is looked at, so the result's code matters only when
    // nothing was thrown. Anything thrown that is not a std::exception counts as a failure, not a
    // stop.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& thrown) {
            return isCancellation(thrown);
        } catch (...) {
            return false;
        }
    }
    return !result && result.error() == GitError::cancelled;
}

} // namespace vantor::desktop
