#include "desktop/kit/loadPreparedDiff.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoader.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

/** git's own line saying that a binary file changed, or empty. */
std::string binaryNoticeOf(std::string_view text)
{
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with("@@"))
            return {}; // a text diff's hunks: no notice below them
        if (line.starts_with("Binary files ") && line.ends_with(" differ"))
            return sanitizeUtf8(line);
        start = end + 1;
    }
    return {};
}

} // namespace

boost::asio::awaitable<std::expected<ShownDiff, std::error_code>> loadPreparedDiff(
    std::shared_ptr<GitRepoLoader> loader, boost::asio::awaitable<std::expected<DiffText, std::error_code>> textLoad)
{
    auto text = co_await std::move(textLoad);
    if (!text)
        co_return std::unexpected(text.error());
    ShownDiff shown;
    shown.diff = vantor::diff::prepareDiff(text->text);
    shown.extent = text->extent;
    shown.shownLines = std::uint64_t(std::ranges::count(text->text, '\n'));
    if (shown.diff.file.binary)
        shown.binaryNotice = binaryNoticeOf(text->text);
    co_return shown;
}

bool wasStopped(const std::exception_ptr& error, const std::expected<ShownDiff, std::error_code>& result)
{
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
