#pragma once

// What the clone and new-repository pages take from the settings: the git to
// run and the identity the first-run scan stored.

#include "desktop/repoPages/gitIdentity.h"

#include <expected>
#include <filesystem>
#include <string>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

/** The identity the settings hold; empty when they hold none or cannot be read (the failure is logged). */
GitIdentity storedGitIdentity(vantor::SettingsStore* settings);

struct GitForRepositoryStart {
    std::filesystem::path git;
    GitIdentity identity;
};

/**
 * The git and the identity a clone or a new repository starts with, or the
 * status line's "✗ …" text saying why they cannot be had.
 */
std::expected<GitForRepositoryStart, std::string> readGitForRepositoryStart(vantor::SettingsStore* settings);

} // namespace vantor::desktop
