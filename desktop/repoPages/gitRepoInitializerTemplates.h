#pragma once

#include <array>
#include <string_view>

namespace vantor::desktop {

/**
 * The starter files a new repository can be created with. Entry 0 of each
 * table is "none" and empty; the indexes are the chips of the new-repository
 * form. Every text ends with exactly one line feed.
 *
 * gitignore: 1 Node, 2 Python, 3 Rust, 4 Go, 5 Swift.
 * licence:   1 MIT, 2 Apache-2.0 (notice), 3 GPL-3.0-or-later (notice), 4 BSD-3-Clause.
 * The licence texts hold the placeholders {year} and {name} in their heads
 * (see fillLicenseTemplate).
 */
extern const std::array<std::string_view, 6> gitignoreTemplates;
extern const std::array<std::string_view, 5> licenseTemplates;

} // namespace vantor::desktop
