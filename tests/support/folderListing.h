#pragma once

// What a folder holds, written out so that two listings compare equal only
// when nothing under it was added, taken out, resized or had its mode changed.

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::testing {

/**
 * Every entry under `root`, itself included, sorted: its path (from root's
 * parent), kind and mode, and a file's size. Empty when `root` does not exist.
 */
std::vector<std::string> folderListing(const std::filesystem::path& root);

} // namespace vantor::testing
