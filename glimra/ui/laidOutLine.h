#pragma once

#include "glimra/ui/shapedText.h"

#include <cstddef>
#include <vector>

namespace glimra::ui {

/** One grapheme cluster of a laid-out line: the bytes it stands for and where it is drawn. */
struct TextCluster {
    std::size_t start = 0; // bytes of the text
    std::size_t end = 0;
    float left = 0; // from the line's origin; a ligature's clusters share its width
    float right = 0;
    bool rightToLeft = false; // drawn in a right-to-left run
    // The width its glyphs take, wherever they are drawn: a cluster whose
    // characters lie in two runs spans what is drawn between them, and only
    // the advances of a line's clusters add up to its width.
    float advance = 0;
};

/**
 * A line of text as drawn, with where each of its clusters lies: what a caret
 * placed in it, a click on it and a selection of part of it go by.
 */
struct LaidOutLine {
    ShapedText shaped;
    std::vector<TextCluster> clusters; // in text order, which is not left to right in bidi text
    bool rightToLeft = false; // the paragraph's direction, from its first strong character
};

} // namespace glimra::ui
