/*
 * Turns the results of a finished scan into rows for the settings store. Results are found by
 * position alone, so the index constants must match the order in which the probes ran. The length
 * check in storeProbeResults comes before the helpers, which index without checking.
 */
#include "desktop/probes/probeResults.h"

#include "foundation/settingsStore.h"

#include <string>
#include <unordered_map>

namespace vantor::desktop {

namespace {

// Scan order of the probes whose results are stored.
enum ProbeIndex : std::size_t {
    gitPathsProbe = 0,
    gitVersionsProbe = 1,
    globalConfigProbe = 2,
    authorIdentityProbe = 3,
    sshKeysProbe = 4,
    sshAgentProbe = 5,
    credentialHelperProbe = 6,
    hostingKeychainProbe = 7,
    commitSigningProbe = 8,
    gpgKeysProbe = 9,
    probeCount = 10,
};

std::vector<GitInstallation> gitInstallations(const ProbeTask::Result& paths, const ProbeTask::Result& versions)
{
    // With versions "" and "2.43.0" this is index 1; when no version was read it is empty, equals
    // no row index, and no row becomes primary.
    const auto primary = primaryGitIndex(versions.lines);
    std::vector<GitInstallation> rows;
    for (std::size_t i = 0; i < paths.paths.size(); ++i) {
        GitInstallation row;
        row.path = paths.paths[i].string();
        // The versions probe returns no lines at all when no git answered, so the list can be
        // shorter than the paths; those rows keep an empty version.
        row.version = i < versions.lines.size() ? versions.lines[i] : std::string {};
        row.is_primary = i == primary;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::unordered_map<std::string, std::string> gitConfig(const std::vector<ProbeTask::Result>& results)
{
    // Every entry the configuration probe listed; the probes that read one value
    // each give it as they read it (trimmed, "none" for no helper).
    std::unordered_map<std::string, std::string> config(results[globalConfigProbe].configEntries.begin(),
                                                        results[globalConfigProbe].configEntries.end());
    // Overwrites the listed entry of the same key, but an empty value leaves it alone, so a probe
    // that failed does not erase what the listing found.
    auto addWhenSet = [&config](const char* key, const std::string& value) {
        if (!value.empty())
            config[key] = value;
    };
    addWhenSet("user.name", results[authorIdentityProbe].userName);
    addWhenSet("user.email", results[authorIdentityProbe].userEmail);
    // "none" is the probe's word for display, not a helper name, and must not be stored as one.
    if (results[credentialHelperProbe].credentialHelper != "none")
        addWhenSet("credential.helper", results[credentialHelperProbe].credentialHelper);
    addWhenSet("gpg.format", results[commitSigningProbe].gpgFormat);
    addWhenSet("user.signingkey", results[commitSigningProbe].signingKey);
    return config;
}

std::vector<SshKey> sshKeys(const ProbeTask::Result& keys)
{
    std::vector<SshKey> rows;
    for (const auto& path : keys.paths) {
        SshKey row;
        row.path = path.string();
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

void storeProbeResults(SettingsStore& store, const std::vector<ProbeTask::Result>& results)
{
    // More results than probeCount are accepted and the extra ones ignored.
    if (results.size() < probeCount)
        return;
    store.replaceGitInstallations(gitInstallations(results[gitPathsProbe], results[gitVersionsProbe]));
    store.replaceGitConfig(gitConfig(results));
    store.replaceSshKeys(sshKeys(results[sshKeysProbe]));
    store.setProbeMetadata("ssh_agent_keys_count", std::to_string(results[sshAgentProbe].count));
    store.setProbeMetadata("gpg_secret_keys_count", std::to_string(results[gpgKeysProbe].count));
    store.setProbeMetadata("global_config_entries_count", std::to_string(results[globalConfigProbe].count));
    store.setProbeMetadata("hosting_keychain", results[hostingKeychainProbe].summary);
    // Must stay last: an exception from a write above then skips it.
    store.setFirstRunComplete(true);
}

} // namespace vantor::desktop
