#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::desktop {

/** Without the spaces, tabs, CRs and LFs at both ends (the only white space git's state files carry). */
std::string_view trimRebaseText(std::string_view text);

/** The whole file as bytes, without line-ending translation; a file that cannot be read gives "". */
std::string readRebaseFile(const std::filesystem::path& path);

} // namespace vantor::desktop
