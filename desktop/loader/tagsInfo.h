#pragma once

#include <string>
#include <vector>

namespace vantor::desktop {

/** The tags of a repository (GitRepoLoader::loadTags), newest creator date first. */
struct TagsInfo {
    std::vector<std::string> tags;
    int count = 0;
};

} // namespace vantor::desktop
