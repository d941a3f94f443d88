#include "desktop/loader/gitRepoLoader.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/gitRepoLoaderStepTimer.h"
#include "desktop/loader/gitRepoLoaderSupport.h"

namespace vantor::desktop {

using loader::argv;
using loader::failure;

GitRepoLoader::Result<int> GitRepoLoader::loadStashCount(std::filesystem::path repo)
{
    return step(repo, "details.stashes", [this, repo]() -> Result<int> {
        auto output = co_await m_runner(repo, argv("stash", "list"));
        if (!output)
            co_return std::unexpected(output.error());
        co_return static_cast<int>(splitLines(*output).size());
    });
}

GitRepoLoader::Result<std::vector<StashEntry>> GitRepoLoader::loadStashes(std::filesystem::path repo)
{
    return step(repo, "stashes.list", [this, repo]() -> Result<std::vector<StashEntry>> {
        auto output = co_await m_runner(repo, argv("stash", "list", "--format=%gd\x1f%H\x1f%cI\x1f%gs"));
        if (!output)
            co_return std::unexpected(output.error());
        co_return parseStashList(*output);
    });
}

GitRepoLoader::Result<std::vector<WorkingFileChange>> GitRepoLoader::loadStashFiles(std::filesystem::path repo, int index)
{
    return step(repo, "stashes.files", [this, repo, index]() -> Result<std::vector<WorkingFileChange>> {
        std::string ref = makeStashRef(index);
        auto nameStatus = co_await m_runner(repo, argv("stash", "show", "--include-untracked", "--name-status", "-z", ref));
        if (!nameStatus)
            co_return std::unexpected(nameStatus.error());
        auto numstat = co_await m_runner(repo, argv("stash", "show", "--include-untracked", "--numstat", "-z", ref));
        if (!numstat)
            co_return std::unexpected(numstat.error());
        NumstatMap counts = parseNumstat(*numstat);
        std::vector<WorkingFileChange> files;
        for (const NameStatusEntry& entry : parseNameStatus(*nameStatus)) {
            WorkingFileChange file;
            setChangePath(entry.path, file);
            file.status = entry.status.empty() ? 'M' : entry.status.front();
            setLineCounts(file, lookupNumstat(counts, entry.path));
            files.push_back(std::move(file));
        }
        co_return files;
    });
}

} // namespace vantor::desktop
