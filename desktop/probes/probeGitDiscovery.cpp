#include "desktop/probes/probeGitDiscovery.h"

#include "app/applicationPaths.h"

#include <cstdlib>
#include <unistd.h>
#include <unordered_set>

namespace vantor::desktop {

namespace {

using SeenSet = std::unordered_set<std::filesystem::path>;

bool isExecutableFile(const std::filesystem::path& candidate)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::status(candidate, error))
        && ::access(candidate.c_str(), X_OK) == 0;
}

void addGitCandidate(const std::filesystem::path& candidate, std::vector<std::filesystem::path>& result, SeenSet& seen)
{
    if (!isExecutableFile(candidate))
        return;
    std::error_code error;
    auto kept = std::filesystem::weakly_canonical(candidate, error);
    if (error)
        kept = candidate;
    if (seen.insert(kept).second)
        result.push_back(std::move(kept));
}

void collectPathGitCandidates(std::string_view pathVariable, std::vector<std::filesystem::path>& result, SeenSet& seen)
{
    while (true) {
        const auto separator = pathVariable.find(':');
        const auto piece = pathVariable.substr(0, separator);
        // An empty piece means the working folder to a shell; a first-run scan
        // has no business treating the working folder as an installation.
        if (!piece.empty())
            addGitCandidate(std::filesystem::path(piece) / "git", result, seen);
        if (separator == std::string_view::npos)
            break;
        pathVariable.remove_prefix(separator + 1);
    }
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
    return discoverGitPaths(path ? std::string_view(path) : std::string_view {}, collectGitPathCandidates());
}

} // namespace vantor::desktop
