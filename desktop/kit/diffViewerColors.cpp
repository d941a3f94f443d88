/*
 * Maps palette entries to the diff viewer's colours: additions use entry 18 and removals entry 17
 * for row, word and band, and only the alpha differs.
 */
#include "desktop/kit/diffViewerColors.h"

#include "desktop/kit/palette.h"
#include "glimra/gfx/color.h"

namespace vantor::desktop {

using glimra::gfx::withAlpha;

vantor::diff::DiffViewerColors makeDiffViewerColors(const Palette& p)
{
    vantor::diff::DiffViewerColors colors;
    colors.addedBackground = withAlpha(p[18], 35);
    colors.removedBackground = withAlpha(p[17], 35);
    colors.background = p[4];
    colors.hunkBackground = p[5];
    colors.addedText = p[11];
    colors.removedText = p[11];
    colors.contextText = p[12];
    colors.lineNumberText = p[13];
    colors.hunkText = p[15];
    // The row tint's colour again, at alpha 90 instead of 35, so that a changed word still stands
    // out once its row is tinted.
    colors.addedWordHighlight = withAlpha(p[18], 90);
    colors.removedWordHighlight = withAlpha(p[17], 90);
    colors.bandAdded = withAlpha(p[18], 100);
    colors.bandRemoved = withAlpha(p[17], 100);
    colors.bandChanged = withAlpha(p[16], 100);
    colors.divider = p[9];
    colors.fontSize = 11.0f;
    colors.gutterWidth = 44;
    colors.bandWidth = 64;
    colors.rowPadding = 2;
    colors.textPadding = 6;
    return colors;
}

} // namespace vantor::desktop
