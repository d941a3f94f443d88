#pragma once

#include "desktop/probes/probeTasks.h"

#include <vector>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

/**
 * Writes what the first-run scan found into the settings database and marks
 * the first run complete. `results` holds one result per probe in scan order;
 * with fewer than ten nothing at all is written.
 *
 * Replaces the git installations (versions paired by index, the first that
 * answered with a version primary, none when no git answered), the git
 * configuration (every entry the configuration probe listed; then user.name,
 * user.email, credential.helper unless "none", gpg.format and user.signingkey
 * as their own probes read them, where not empty), the SSH keys, and the probe metadata "ssh_agent_keys_count",
 * "gpg_secret_keys_count", "global_config_entries_count" and
 * "hosting_keychain". Each write is its own transaction; a failing write
 * throws and leaves the first run incomplete, so the scan runs again.
 */
void storeProbeResults(SettingsStore& store, const std::vector<ProbeTask::Result>& results);

} // namespace vantor::desktop
