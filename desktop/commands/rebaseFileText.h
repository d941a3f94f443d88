#pragma once

#include <filesystem>
#include <string>

namespace vantor::desktop {

/** The whole file as bytes, without line-ending translation; a file that cannot be read gives "". */
std::string readRebaseFile(const std::filesystem::path& path);

} // namespace vantor::desktop
