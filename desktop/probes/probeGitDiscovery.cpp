/*
 * Builds the ordered list of git executables by passing each candidate through one filter, which
 * drops what cannot be executed and what is already listed. PATH candidates go first and fixed
 * ones after, into the same result and seen set, so a git found both ways keeps its PATH position.
 */
#include "desktop/probes/probeGitDiscovery.h"

#include "foundation/applicationPaths.h"
#include "common/searchPath.h"

#include <cstdlib>
#include <unordered_set>

namespace vantor::desktop {

namespace {

using SeenSet = std::unordered_set<std::filesystem::path>;

void addGitCandidate(const std::filesystem::path& candidate, std::vector<std::filesystem::path>& result, SeenSet& seen)
{
    if (!isExecutableFile(candidate))
        return;
    std::error_code error;
    // Links are resolved: a /usr/local/bin/git linking to /opt/git/bin/git is listed as the
    // latter. If resolving fails, the candidate stays as given.
    auto kept = std::filesystem::weakly_canonical(candidate, error);
    if (error)
        kept = candidate;
    // The set stores its own copy, so the path can be moved into the result afterwards.
    if (seen.insert(kept).second)
        result.push_back(std::move(kept));
}

void collectPathGitCandidates(std::string_view pathVariable, std::vector<std::filesystem::path>& result, SeenSet& seen)
{
    // The same walk as every program start: a git in the working folder is no installation.
    for (const auto& folder : searchPathFolders(pathVariable))
        addGitCandidate(folder / "git", result, seen);
}

} // namespace

std::vector<std::filesystem::path> collectGitPathCandidates()
{
    std::vector<std::filesystem::path> candidates { "/usr/bin/git", "/usr/local/bin/git" };
    if (const auto home = homeDirectory(); !home.empty())
        candidates.push_back(home / ".local/bin/git");
    candidates.emplace_back("/home/linuxbrew/.linuxbrew/bin/git");
    candidates.emplace_back("/snap/bin/git");
    return candidates;
}

std::vector<std::filesystem::path> discoverGitPaths(std::string_view pathVariable,
                                                    const std::vector<std::filesystem::path>& fixedCandidates)
{
    std::vector<std::filesystem::path> result;
    SeenSet seen;
    collectPathGitCandidates(pathVariable, result, seen);
    for (const auto& candidate : fixedCandidates)
        addGitCandidate(candidate, result, seen);
    return result;
}

std::vector<std::filesystem::path> discoverGitPaths()
{
    const char* path = std::getenv("PATH");
    // A string_view must not be built from a null pointer, hence the empty one when PATH is unset.
    return discoverGitPaths(path ? std::string_view(path) : std::string_view {}, collectGitPathCandidates());
}

} // namespace vantor::desktop
