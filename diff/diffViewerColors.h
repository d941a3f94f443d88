#pragma once

#include <cstdint>

namespace vantor::diff {

/**
 * The viewer's look, copied in by DiffViewerWidget::setColors. Colours are
 * ARGB; the defaults are what a viewer shows before its host styles it.
 */
struct DiffViewerColors {
    std::uint32_t addedBackground = 0x00000000;   // new side of a change row
    std::uint32_t removedBackground = 0x00000000; // old side of a change row
    std::uint32_t background = 0x00000000;        // the whole widget
    std::uint32_t hunkBackground = 0x00000000;    // hunk header rows
    std::uint32_t addedText = 0xFFFFFFFF;
    std::uint32_t removedText = 0xFFFFFFFF;
    std::uint32_t contextText = 0xFFFFFFFF;
    std::uint32_t lineNumberText = 0xFF888888;
    std::uint32_t hunkText = 0xFFFFFFFF;
    std::uint32_t addedWordHighlight = 0x00000000;   // word mode
    std::uint32_t removedWordHighlight = 0x00000000; // word mode
    std::uint32_t bandAdded = 0x00000000;   // band of a block without old lines
    std::uint32_t bandRemoved = 0x00000000; // band of a block without new lines
    std::uint32_t bandChanged = 0x00000000; // band of a block with both
    std::uint32_t divider = 0xFF888888;     // word mode's middle line
    float fontSize = 11.0f;
    std::int32_t gutterWidth = 44; // each line-number gutter
    std::int32_t bandWidth = 64;   // the middle column in band mode
    std::int32_t rowPadding = 2;   // above and below the text of a row
    std::int32_t textPadding = 6;  // left inset of texts in their column
};

} // namespace vantor::diff
