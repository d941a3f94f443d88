#include "foundation/buildInfo.h"

#include "foundation/gitHash.h" // generated at build time

namespace vantor {

std::string_view buildVersion()
{
    return "0.1";
}

std::string_view buildGitHash()
{
    return VANTOR_GIT_HASH;
}

} // namespace vantor
