/*
 * Looks a variable name up in a fixed list. Whole names are compared, case included, so GIT_CONFIG
 * matches while GIT_CONFIG_COUNT does not.
 */
#include "desktop/git/repositoryEnvironment.h"

#include <algorithm>

namespace vantor::desktop {

bool locatesAnotherRepository(std::string_view name)
{
    static constexpr std::string_view variables[] = {
        "GIT_DIR", "GIT_WORK_TREE", "GIT_IMPLICIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
        "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_NAMESPACE", "GIT_CONFIG", "GIT_GRAFT_FILE",
        "GIT_NO_REPLACE_OBJECTS", "GIT_REPLACE_REF_BASE", "GIT_SHALLOW_FILE", "GIT_PREFIX", "GIT_INTERNAL_SUPER_PREFIX",
    };
    return std::ranges::find(variables, name) != std::ranges::end(variables);
}

} // namespace vantor::desktop
