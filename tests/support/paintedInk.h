#pragma once

// Reading a line of text off a painted picture: the runs of columns where a
// band of it holds ink. They tell a text painted whole, or cut short with an
// ellipsis, from one that an edge or a clip cut through a glyph.

#include "glimra/common/geometry.h"
#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/color.h"

#include <algorithm>
#include <map>
#include <vector>

namespace vantor::testing {

/** Neighbouring columns with ink, and the rows their ink spans. */
struct InkRun {
    int left = 0;
    int right = 0; // exclusive
    int top = 0;
    int bottom = 0; // exclusive
};

/** The commonest colour of the band: the background its text is painted on. */
inline glimra::gfx::Color commonestColour(const glimra::gfx::Bitmap& picture, const glimra::ui::Rect& band)
{
    std::map<glimra::gfx::Color, int> counts;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            ++counts[picture.pixel(x, y)];
    if (counts.empty())
        return 0;
    return std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; })->first;
}

/** The runs of the band's columns, left to right, that hold a pixel of another colour than all of `background`. */
inline std::vector<InkRun> inkRuns(const glimra::gfx::Bitmap& picture, const glimra::ui::Rect& band,
    const std::vector<glimra::gfx::Color>& background)
{
    std::vector<InkRun> runs;
    for (int x = band.left; x < band.right; ++x) {
        int top = band.bottom;
        int bottom = band.top;
        for (int y = band.top; y < band.bottom; ++y) {
            if (std::ranges::find(background, picture.pixel(x, y)) == background.end()) {
                top = std::min(top, y);
                bottom = y + 1;
            }
        }
        if (bottom <= top)
            continue;
        if (!runs.empty() && runs.back().right == x) {
            InkRun& run = runs.back();
            run.right = x + 1;
            run.top = std::min(run.top, top);
            run.bottom = std::max(run.bottom, bottom);
        } else {
            runs.push_back({ x, x + 1, top, bottom });
        }
    }
    return runs;
}

/** Whether the last three runs are dots, as an ellipsis paints, after some text. */
inline bool endsInDots(const std::vector<InkRun>& runs)
{
    if (runs.size() < 4)
        return false;
    return std::all_of(runs.end() - 3, runs.end(),
        [](const InkRun& run) { return run.right - run.left <= 3 && run.bottom - run.top <= 3; });
}

} // namespace vantor::testing
