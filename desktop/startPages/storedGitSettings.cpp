/*
 * Reads the git executable and the stored name and email through readSettings(). A failed read
 * becomes an empty identity in storedGitIdentity(), but a status line text in
 * readGitForRepositoryStart().
 */
#include "desktop/startPages/storedGitSettings.h"

#include "desktop/git/gitProcessRunner.h"
#include "desktop/kit/settingsWrite.h"
#include "foundation/settingsStore.h"

#include <unordered_map>

namespace vantor::desktop {

namespace {

// What the pages read, as their "could not be read" messages name it.
const std::string identityName = "Your git identity";
const std::string settingsForGit = "The git to use and your identity";

GitIdentity identityOf(const std::unordered_map<std::string, std::string>& config)
{
    // A missing key gives empty text, so one half of the identity can be set without the other.
    const auto value = [&config](const std::string& key) {
        const auto found = config.find(key);
        return found == config.end() ? std::string() : found->second;
    };
    return { value("user.name"), value("user.email") };
}

} // namespace

GitIdentity storedGitIdentity(vantor::SettingsStore* settings)
{
    if (!settings)
        return {};
    const auto config = readSettings(identityName, [settings] { return settings->gitConfig(); });
    return config ? identityOf(*config) : GitIdentity {};
}

std::expected<GitForRepositoryStart, std::string> readGitForRepositoryStart(vantor::SettingsStore* settings)
{
    GitForRepositoryStart start;
    // Both reads share one call, so a failure of either gives the same message; `start` is used
    // only after `read` is checked.
    const auto read = readSettings(settingsForGit, [&] {
        start.git = findGitExecutable(settings);
        if (settings)
            start.identity = identityOf(settings->gitConfig());
    });
    if (!read)
        return std::unexpected("✗ " + settingsNotReadText(settingsForGit, read.error()));
    // Only a missing git stops the start here; an empty identity is passed on to the caller.
    if (start.git.empty())
        return std::unexpected("✗ git executable not found");
    return start;
}

} // namespace vantor::desktop
