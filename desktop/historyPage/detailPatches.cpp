/*
 * Loads a commit's details and parses its files' patches in the same coroutine, so the caller
 * receives both together or the load's error.
 */
#include "desktop/historyPage/detailPatches.h"

#include "desktop/loader/gitRepoLoader.h"

namespace vantor::desktop {

std::vector<vantor::diff::PreparedDiff> parseDetailPatches(const std::vector<FileChange>& files)
{
    // Sized up front so that patches[i] belongs to files[i]; a file without a patch keeps a
    // default-constructed entry.
    std::vector<vantor::diff::PreparedDiff> patches(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].patch.empty())
            patches[i] = vantor::diff::prepareDiff(files[i].patch);
    }
    return patches;
}

boost::asio::awaitable<std::expected<ShownDetail, std::error_code>> loadShownDetail(
    std::shared_ptr<GitRepoLoader> loader, std::filesystem::path repo, std::string commit)
{
    auto detail = co_await loader->loadDetail(std::move(repo), std::move(commit));
    if (!detail)
        co_return std::unexpected(detail.error());
    ShownDetail shown;
    // Must precede the move below, which takes the files out of detail.
    shown.patches = parseDetailPatches(detail->files);
    shown.info = std::move(*detail);
    co_return shown;
}

} // namespace vantor::desktop
