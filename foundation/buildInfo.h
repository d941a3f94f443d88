#pragma once

#include <string_view>

namespace vantor {

/** "0.1" */
std::string_view buildVersion();

/** The build's abbreviated commit hash: 7 hexadecimal digits ("0000000" outside a git checkout). */
std::string_view buildGitHash();

} // namespace vantor
