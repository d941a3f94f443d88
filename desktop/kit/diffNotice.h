#pragma once

// What a diff pane says about a diff beside or instead of its rows: that it
// is large and how large (its rows then come only when asked), that a binary
// file changed, in git's words and with its sizes, that a file is new and
// not yet tracked, that a file was moved and none of its lines changed, that
// a file's kind changed (a symbolic link replaced by a file, or the reverse)
// or its mode.

#include "desktop/kit/loadPreparedDiff.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {
class Widget;
}

namespace vantor::desktop {

struct DiffNotice {
    std::vector<std::string> lines; // the first says what; the others add to it
    bool offersWholeDiff = false;   // a "Show diff anyway" button reads the diff with requestedDiffLimits
    bool aboveRows = false;         // the diff's rows follow the notice; otherwise it stands alone
};

/**
 * The notice for `shown`, read with readableDiffLimits or, `requested`, with
 * requestedDiffLimits; none where the rows say it all, or where there are
 * none and nothing more to say ("No changes for this file").
 */
std::optional<DiffNotice> diffNotice(const ShownDiff& shown, bool requested);

/**
 * What a diff's modes say: "Type changed: symbolic link → file" and
 * "mode 120000 → 100644" for a type change (DiffFile::changesType), whose
 * rows alone read as a file emptied and another filled; "Mode changed
 * 100644 → 100755" for the permission bits alone, which have no rows; none
 * where the mode stayed.
 */
std::vector<std::string> modeChangeLines(const vantor::diff::DiffFile& file);

/** "812 bytes", "4.0 KiB", "200.0 MiB", "2.0 GiB". */
std::string byteSizeText(std::uint64_t bytes);

/** "large (2.0 GiB)": what a file list shows beside a file too large for its lines to be counted. */
std::string largeFileText(std::uint64_t bytes);

/**
 * The notice's widget: its lines centred, the first in the body colour, and
 * the button (`buttonText`) when the notice offers one, which calls `showWholeDiff`. Above
 * rows, a band across the pane instead.
 */
std::unique_ptr<glimra::ui::Widget> makeDiffNotice(const DiffNotice& notice, std::function<void()> showWholeDiff,
                                                   const std::string& buttonText = "Show diff anyway");

} // namespace vantor::desktop
