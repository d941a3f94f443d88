/*
 * Gives two readings of one history that a test can compare directly: the row pairs that drawn
 * graph edges join, and the pairs that git's parent lists call for. Both are maps from a row pair
 * to a count, and in both the row count stands for a line that finds no end. The parent lists come
 * from git log, and a history with skewed dates can be built to put parents above their children.
 */
#include "tests/support/history/historyTestSupport.h"

#include "desktop/history/commitIdText.h"

#include <algorithm>

namespace vantor::testing {

std::map<JoinedRows, int> joinedRows(const std::vector<std::vector<vantor::desktop::GraphEdge>>& edgesOfRows)
{
    std::map<JoinedRows, int> joined;
    for (std::size_t row = 0; row < edgesOfRows.size(); ++row) {
        for (const vantor::desktop::GraphEdge& start : edgesOfRows[row]) {
            if (start.upperLane || !start.lowerLane)
                continue; // not a line leaving the node downwards
            const std::int32_t lane = *start.lowerLane;
            std::size_t below = row + 1;
            // The lane must stay the same from row to row. If lane 2 leaves row 0, passes row 1 as
            // 2 to 2 and ends in row 2, the key is {0, 2}. Running past the last row leaves the
            // row count, as for a broken line.
            for (; below < edgesOfRows.size(); ++below) {
                const auto& edges = edgesOfRows[below];
                auto goingOn = std::find_if(edges.begin(), edges.end(), [lane](const auto& edge) { return edge.upperLane == lane; });
                if (goingOn == edges.end() || (goingOn->lowerLane && *goingOn->lowerLane != lane)) {
                    below = edgesOfRows.size(); // broken off
                    break;
                }
                if (!goingOn->lowerLane)
                    break; // into this row's node
            }
            ++joined[{row, below}];
        }
    }
    return joined;
}

std::map<JoinedRows, int> childParentRows(const std::vector<std::string>& ids,
                                          const std::map<std::string, std::vector<std::string>>& parentsOf)
{
    std::map<std::string, std::size_t> rowOf;
    for (std::size_t row = 0; row < ids.size(); ++row)
        rowOf.emplace(ids[row], row);
    std::map<JoinedRows, int> joined;
    for (std::size_t row = 0; row < ids.size(); ++row) {
        for (const std::string& parent : parentsOf.at(ids[row])) {
            // A parent outside ids gets the row count, the key joinedRows gives a line that breaks
            // off.
            const std::size_t parentRow = rowOf.count(parent) ? rowOf.at(parent) : ids.size();
            // The smaller row goes first, as in joinedRows: a child in row 5 with its parent in
            // row 3 gives {3, 5}.
            ++joined[{std::min(row, parentRow), std::max(row, parentRow)}];
        }
    }
    return joined;
}

std::map<std::string, std::vector<std::string>> gitParents(GitSandbox& sandbox, const std::filesystem::path& repo,
                                                           std::vector<std::string> revisions)
{
    std::vector<std::string> args {"log", "--format=%H %P"};
    args.insert(args.end(), revisions.begin(), revisions.end());
    std::istringstream lines(sandbox.git(repo, args));
    std::map<std::string, std::vector<std::string>> parents;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string id;
        if (!(words >> id))
            continue;
        // Makes an entry even for a root commit, whose line names no parents; childParentRows
        // looks ids up with at, which throws on a missing one.
        auto& list = parents[id];
        for (std::string parent; words >> parent;)
            list.push_back(parent);
    }
    return parents;
}

std::map<std::string, std::string> makeSkewedDatesHistory(GitSandbox& sandbox, const std::filesystem::path& repo)
{
    // Empty input written as a tree gives the empty tree, which all the commits share, so no files
    // or index are needed.
    const std::string emptyTree = trimmed(sandbox.git(repo, {"hash-object", "-t", "tree", "-w", "/dev/null"}));
    std::map<std::string, std::string> ids;
    const std::int64_t start = 1700000000, day = 86400;
    // Parents must be made before their children, as ids.at throws on a name not yet there.
    const auto commit = [&](const std::string& name, std::int64_t days, const std::vector<std::string>& parents) {
        std::vector<std::string> args {"commit-tree", emptyTree, "-m", name};
        for (const std::string& parent : parents) {
            args.push_back("-p");
            args.push_back(ids.at(parent));
        }
        sandbox.setClock(start + days * day); // the author and committer date of the commit
        ids[name] = trimmed(sandbox.git(repo, args));
    };
    commit("B", 0, {});
    commit("D", 3, {"B"});
    commit("P", 10, {"B"});
    commit("O", 20, {"P"});
    commit("C", 5, {"P"});      // dated before its parent
    commit("M", 4, {"P", "D"}); // a merge dated before its first parent
    commit("X", 30, {"C"});
    commit("Y", 31, {"X", "M"});
    // commit-tree moves no branch, so these refs are what lets --all reach the commits; O is
    // reachable from other alone.
    sandbox.git(repo, {"update-ref", "refs/heads/main", ids.at("Y")});
    sandbox.git(repo, {"update-ref", "refs/heads/other", ids.at("O")});
    return ids;
}

std::vector<std::string> storeIds(const vantor::desktop::CommitStore& store)
{
    std::vector<std::string> ids;
    ids.reserve(store.size());
    for (std::size_t row = 0; row < store.size(); ++row)
        ids.push_back(vantor::desktop::commitIdText(store.recordAt(row).id));
    return ids;
}

} // namespace vantor::testing
