#include "desktop/loader/gitRepoLoaderEnvironment.h"

#include "desktop/git/gitChildEnvironment.h"

#include <string_view>

namespace vantor::desktop {

std::vector<std::string> loaderGitEnvironment(const std::vector<std::string>& extra)
{
    static constexpr std::string_view leftOut[] = {
        // Clash with literal pathspecs ("incompatible pathspec settings").
        "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS", "GIT_ICASE_PATHSPECS",
        // Would change the patches the loader parses.
        "GIT_EXTERNAL_DIFF", "GIT_DIFF_OPTS",
    };
    std::vector<std::string> loaders = { "GIT_OPTIONAL_LOCKS=0", "GIT_LITERAL_PATHSPECS=1" };
    loaders.insert(loaders.end(), extra.begin(), extra.end());
    return gitChildEnvironment(loaders, leftOut);
}

const std::vector<std::string>& loaderConfigOverrides()
{
    static const std::vector<std::string> overrides = [] {
        // git's defaults, stated: each of these, set otherwise by the user, changes what git prints.
        constexpr std::string_view settings[] = {
            "color.ui=false",          "color.diff=false",         "color.status=false",
            "color.branch=false",      "color.showBranch=false",   "color.grep=false",
            "diff.noprefix=false",     "diff.mnemonicPrefix=false", "diff.srcPrefix=a/",
            "diff.dstPrefix=b/",       "diff.relative=false",
            "diff.renames=true",       "status.renames=true",      "status.showUntrackedFiles=normal",
            "log.showSignature=false", "log.decorate=false",       "log.showRoot=true",
            "log.follow=false",        "i18n.logOutputEncoding=UTF-8",
            "core.quotePath=true",     "status.relativePaths=false",
            // Not about output: a query must start nothing of the repository's choosing. Its
            // fsmonitor program would run on every read of the index, and its hooks whenever a
            // query writes an index ("git diff" does after finding stat-only changes, and the
            // status queries into the copy they refresh).
            "core.fsmonitor=false",    "core.hooksPath=/dev/null",
        };
        std::vector<std::string> arguments;
        for (std::string_view setting : settings) {
            arguments.emplace_back("-c");
            arguments.emplace_back(setting);
        }
        return arguments;
    }();
    return overrides;
}

} // namespace vantor::desktop
