#include "desktop/kit/loadPreparedDiff.h"

#include "desktop/loader/gitRepoLoader.h"

namespace vantor::desktop {

boost::asio::awaitable<std::expected<vantor::diff::PreparedDiff, std::error_code>> loadPreparedDiff(
    std::shared_ptr<GitRepoLoader> loader, boost::asio::awaitable<std::expected<std::string, std::error_code>> textLoad)
{
    auto text = co_await std::move(textLoad);
    if (!text)
        co_return std::unexpected(text.error());
    co_return vantor::diff::prepareDiff(*text);
}

} // namespace vantor::desktop
