#pragma once

// The colours and metrics every page's diff viewer takes from the palette.

#include "diff/diffViewerColors.h"

namespace vantor::desktop {

struct Palette;

/** The diff viewer's colours for `palette`: tinted rows, word highlights and overview bands. */
vantor::diff::DiffViewerColors makeDiffViewerColors(const Palette& palette);

} // namespace vantor::desktop
