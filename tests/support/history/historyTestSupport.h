#pragma once

// Helpers of the history tests: git's own view of a history to compare with,
// and commit ids made up for tests of the pure algorithms.

#include "desktop/git/gitOutputParsers.h"
#include "desktop/history/commitStore.h"
#include "desktop/history/graphEdge.h"
#include "desktop/history/partialSHA1.h"
#include "tests/support/gitSandbox.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vantor::testing {

/** The ids `git log` prints for `revisions` in its default order, one per line in the output. */
inline std::vector<std::string> gitLogIds(GitSandbox& sandbox, const std::filesystem::path& repo,
                                          std::vector<std::string> revisions = {"--all"})
{
    std::vector<std::string> args {"log", "--format=%H"};
    args.insert(args.end(), revisions.begin(), revisions.end());
    std::istringstream lines(sandbox.git(repo, args));
    std::vector<std::string> ids;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            ids.push_back(line);
    }
    return ids;
}

/** The whole history log text in the format the stream parses. */
inline std::string gitHistoryLog(GitSandbox& sandbox, const std::filesystem::path& repo,
                                 std::vector<std::string> revisions = {"--all"})
{
    std::vector<std::string> args = vantor::desktop::historyLogArgs(std::nullopt, std::nullopt, std::nullopt);
    args.insert(args.end(), revisions.begin(), revisions.end());
    return sandbox.git(repo, args);
}

/** `text` without trailing line feeds and carriage returns. */
inline std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

/** The ids of the store's rows, in row order, as hex text. */
std::vector<std::string> storeIds(const vantor::desktop::CommitStore& store);

/** Two rows a line of the graph joins: the upper row and the lower one. */
using JoinedRows = std::pair<std::size_t, std::size_t>;

/**
 * The rows the lines of a graph join, read from the rows' edges alone, as a
 * painter draws them: each line that leaves a node downwards, followed lane by
 * lane to the node it ends in, counted once per line. A line that breaks off
 * (no edge of the next row goes on from its lane, or the rows end) is counted
 * as joining its row to the row count.
 */
std::map<JoinedRows, int> joinedRows(const std::vector<std::vector<vantor::desktop::GraphEdge>>& edgesOfRows);

/**
 * What joinedRows must read for a history whose rows are `ids` (as hex text,
 * in row order) with parents `parentsOf` each: one line between each commit
 * and each of its parents, whichever was printed first.
 */
std::map<JoinedRows, int> childParentRows(const std::vector<std::string>& ids,
                                          const std::map<std::string, std::vector<std::string>>& parentsOf);

/** The parents of every commit of `repo` reachable from `revisions`, by git: "%H %P". */
std::map<std::string, std::vector<std::string>> gitParents(GitSandbox& sandbox, const std::filesystem::path& repo,
                                                           std::vector<std::string> revisions = {"--all"});

/**
 * A repository whose skewed commit dates make `git log --all` print two
 * parents above their child, and the ids of its commits by name:
 *
 *   main:  Y = merge of X and M;  X <- C <- P <- B;  M = merge of P and D;  D <- B
 *   other: O <- P
 *
 * C and M are dated before their parent P, which git reaches first through
 * O: it prints Y X O P C M D B, C one row and M two rows below P.
 */
std::map<std::string, std::string> makeSkewedDatesHistory(GitSandbox& sandbox, const std::filesystem::path& repo);

/** A made-up id whose bytes spell `n`; distinct numbers give distinct ids. */
inline vantor::desktop::PartialSHA1 testId(std::uint32_t n)
{
    vantor::desktop::PartialSHA1 id;
    for (std::size_t i = 0; i < id.bytes.size(); ++i)
        id.bytes[i] = static_cast<std::uint8_t>((n >> (8 * (i % 4))) ^ (i * 37));
    return id;
}

} // namespace vantor::testing
