#pragma once

// Helpers of the history tests: git's own view of a history to compare with,
// and commit ids made up for tests of the pure algorithms.

#include "desktop/git/gitOutputParsers.h"
#include "desktop/history/commitStore.h"
#include "desktop/history/partialSHA1.h"
#include "tests/support/gitSandbox.h"

#include <cstdint>
#include <filesystem>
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

/** A made-up id whose bytes spell `n`; distinct numbers give distinct ids. */
inline vantor::desktop::PartialSHA1 testId(std::uint32_t n)
{
    vantor::desktop::PartialSHA1 id;
    for (std::size_t i = 0; i < id.bytes.size(); ++i)
        id.bytes[i] = static_cast<std::uint8_t>((n >> (8 * (i % 4))) ^ (i * 37));
    return id;
}

} // namespace vantor::testing
