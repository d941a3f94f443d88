#pragma once

// The client's side of the path check program: where it is and how a page
// asks it something through its PathCheckChannel.

#include "common/pathCheckChannel.h"
#include "desktop/pathCheck/pathReport.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace vantor::desktop {

/** "vantor-path-check" next to the running executable; empty when our own path is unknown. */
std::filesystem::path pathCheckProgramPath();

/**
 * Asks the path check program about `path` on `channel`. `answer` runs on the
 * channel's answer executor with the report, or with why there is none (the
 * program could not run, failed, or too many checks are held by a share).
 */
void askAboutPath(vantor::PathCheckChannel& channel, PathQuestion question, const std::filesystem::path& path,
                  std::function<void(std::expected<PathReport, std::string>)> answer);

} // namespace vantor::desktop
