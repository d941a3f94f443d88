#include "desktop/loader/gitRepoLoaderDiffOptions.h"

#include "desktop/loader/gitRepoLoaderSupport.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vantor::desktop::loader {

namespace asio = boost::asio;

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char l, char r) {
        return std::tolower(static_cast<unsigned char>(l)) == std::tolower(static_cast<unsigned char>(r));
    });
}

/** The algorithm a diff.algorithm value names, as git spells it for --diff-algorithm; empty for git's default. */
std::string algorithmNamed(std::string_view value)
{
    // git's own names, matched as git matches them.
    for (std::string_view name : {"myers", "minimal", "patience", "histogram"})
        if (sameIgnoringCase(value, name))
            return std::string(name);
    return {}; // unset, "default", or a value git refuses
}

} // namespace

asio::awaitable<std::expected<DiffLineSettings, std::error_code>> readDiffLineSettings(const GitCommandRunner& runner,
                                                                                      std::filesystem::path repo)
{
    // An unset key answers the empty default, where git config alone would fail.
    auto algorithm = co_await runner(repo, argv("config", "--default", "", "--get", "diff.algorithm"));
    if (!algorithm)
        co_return std::unexpected(algorithm.error());
    co_return DiffLineSettings{algorithmNamed(withoutLineEnd(*algorithm))};
}

std::vector<std::string> withLineOptions(std::vector<std::string> command, const DiffLineSettings& settings)
{
    command.push_back("--no-ext-diff");
    command.push_back("--no-textconv");
    if (!settings.algorithm.empty())
        command.push_back("--diff-algorithm=" + settings.algorithm);
    return command;
}

std::vector<std::string> withMovesPaired(std::vector<std::string> command)
{
    command.push_back("-M");
    return command;
}

} // namespace vantor::desktop::loader
