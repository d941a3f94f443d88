#include "desktop/historyPage/detailPatches.h"

#include "desktop/loader/gitRepoLoader.h"
#include "diff/diffRow.h"
#include "diff/unifiedDiffParser.h"

namespace vantor::desktop {

std::vector<DetailPatch> parseDetailPatches(const std::vector<FileChange>& files)
{
    std::vector<DetailPatch> patches(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].patch.empty())
            continue;
        patches[i].diff = vantor::diff::parseFileDiff(files[i].patch);
        patches[i].rows = static_cast<std::int32_t>(vantor::diff::buildDiffRows(patches[i].diff).size());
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
    shown.patches = parseDetailPatches(detail->files);
    shown.info = std::move(*detail);
    co_return shown;
}

} // namespace vantor::desktop
