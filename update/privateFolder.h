#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vantor::update {

/**
 * Makes `folder` (and any missing ancestor) a folder that only this user can
 * enter: created with mode 0700, or, when it exists, a real folder (not a link)
 * owned by this user, whose mode is then narrowed to 0700. The reason otherwise.
 */
std::expected<void, std::string> makePrivateFolder(const std::filesystem::path& folder);

} // namespace vantor::update
