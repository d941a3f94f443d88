#pragma once

// Private to the loader's sources: git status read so that files touched
// without change (rewritten as they were, copied, unpacked) cost one reading
// of their content, not one at every load. Nothing else the loader runs
// writes the index: git status and diff-files with optional locks off keep
// what they learn of such files to themselves.

#include "desktop/loader/gitRepoLoaderRunner.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vantor::desktop::loader {

/**
 * git status with `args` (those after "-C <repo>"), run by `git` on a
 * private copy of the repository's index (PrivateIndexCopy), into which git
 * writes the stats of the files it found touched without change; the copy
 * then takes the index's place where that saves the loads after it more
 * reading than writing the index costs, so that the next status and
 * diff-files find those files unchanged by their stats instead of reading
 * each again. One such refresh of an index runs at a time
 * (IndexRefreshGate): a call that comes meanwhile waits for it. Where no
 * copy is made (no index yet, one git would not write back as it read it)
 * status runs through `runner` on the index itself; where the copy is not
 * installed (index.lock stands, the index was written since it was copied)
 * the next call tries again. The answer is status's either way, its errors
 * those of `runner`.
 */
boost::asio::awaitable<std::expected<std::string, std::error_code>> statusRefreshingIndex(
    const GitCommandRunner& runner, std::filesystem::path git, std::filesystem::path repo,
    std::vector<std::string> args);

} // namespace vantor::desktop::loader
