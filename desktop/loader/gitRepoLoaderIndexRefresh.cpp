#include "desktop/loader/gitRepoLoaderIndexRefresh.h"

#include "desktop/loader/gitRepoLoaderSupport.h"
#include "desktop/loader/indexRefreshGate.h"
#include "desktop/loader/privateIndexCopy.h"
#include "glimra/common/logging.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace vantor::desktop::loader {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

std::optional<std::size_t> idBytesOf(std::string_view objectFormat)
{
    if (objectFormat == "sha1")
        return 20;
    if (objectFormat == "sha256")
        return 32;
    return std::nullopt;
}

/**
 * The environment that sets `key` for one git, after the settings the
 * user's own environment gives it (GIT_CONFIG_COUNT), which it keeps; kept
 * off the command line, as the loader's other settings are, so that the
 * run reads as the status it is wherever runs are shown.
 */
std::vector<std::string> configAfterTheUsers(const std::string& key, const std::string& value)
{
    const char* given = std::getenv("GIT_CONFIG_COUNT");
    const std::string_view count = given ? given : "";
    unsigned users = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), users);
    if (!count.empty() && (error != std::errc() || end != count.data() + count.size()))
        return {}; // git refuses such a count, this run as every other
    const std::string ours = std::to_string(users);
    return {"GIT_CONFIG_COUNT=" + std::to_string(users + 1), "GIT_CONFIG_KEY_" + ours + "=" + key,
            "GIT_CONFIG_VALUE_" + ours + "=" + value};
}

/** The index of a repository, as git names it, with the length of the object ids its entries hold. */
struct IndexFile {
    fs::path path;
    std::size_t idBytes = 0;
};

/** The index of `repo`; none when git does not say. */
asio::awaitable<std::optional<IndexFile>> indexOf(const GitCommandRunner& runner, const fs::path& repo)
{
    // git's own answer: a linked worktree keeps its index in a folder of the main repository's.
    const std::string answer =
        outputOrEmpty(co_await runner(repo, argv("rev-parse", "--show-object-format", "--git-path", "index")));
    const std::size_t lineEnd = answer.find('\n');
    const auto idBytes = idBytesOf(std::string_view(answer).substr(0, lineEnd));
    if (!idBytes || lineEnd == std::string::npos)
        co_return std::nullopt; // status itself says what git refused
    co_return IndexFile{repo / withoutLineEnd(std::string_view(answer).substr(lineEnd + 1)), *idBytes};
}

/** A copy of `index` to refresh; none, after a line in the log, where there is none to take. */
std::optional<PrivateIndexCopy> indexCopyOf(const fs::path& repo, const IndexFile& index)
{
    auto copy = PrivateIndexCopy::make(index.path, index.idBytes);
    if (!copy) {
        glimra::logInfo() << "gitRepoLoader: " << repo << ": status leaves the index as it is: " << copy.error();
        return std::nullopt;
    }
    return std::move(*copy);
}

} // namespace

asio::awaitable<std::expected<std::string, std::error_code>> statusRefreshingIndex(
    const GitCommandRunner& runner, fs::path git, fs::path repo, std::vector<std::string> args)
{
    const std::optional<IndexFile> index = co_await indexOf(runner, repo);
    if (!index)
        co_return co_await runner(repo, std::move(args));
    std::optional<IndexRefreshGate::Pass> pass;
    try {
        // One refresh of an index at a time: a load that comes while another refreshes it (the
        // Changes page shown while the status strip loads) waits, and then finds the files that one
        // read known, rather than read them all a second time beside it.
        pass.emplace(co_await IndexRefreshGate::pass(index->path));
    } catch (const std::exception& error) {
        co_return std::unexpected(errorFromException(error));
    }
    if (pass->waited())
        glimra::logInfo() << "gitRepoLoader: " << repo << ": status waited for another load's refresh of the index";
    std::optional<PrivateIndexCopy> copy = indexCopyOf(repo, *index);
    if (!copy) {
        pass.reset(); // no refresh to wait for
        co_return co_await runner(repo, std::move(args));
    }
    std::string output;
    try {
        // Optional locks on: git takes the copy's lock and writes what it refreshed into the copy.
        // Split off: a copy split as the user's core.splitIndex asks would have its shared part
        // written into the repository's git folder, by a git that Stop may end midway.
        std::vector<std::string> environment = configAfterTheUsers("core.splitIndex", "false");
        environment.push_back("GIT_INDEX_FILE=" + copy->path().string());
        environment.push_back("GIT_OPTIONAL_LOCKS=1");
        output = co_await runGit(git, repo, std::move(args), gitOutputCap, std::string(),
                                 std::move(environment));
    } catch (const std::exception& error) {
        co_return std::unexpected(errorFromException(error));
    }
    if (const auto outcome = copy->install(); outcome.installed != PrivateIndexCopy::Installed::unchanged)
        glimra::logInfo() << "gitRepoLoader: " << repo << ": " << installedText(outcome);
    co_return output;
}

} // namespace vantor::desktop::loader
