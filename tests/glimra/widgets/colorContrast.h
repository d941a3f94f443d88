#pragma once

// Contrast between two colours as the WCAG defines it: 1 for equal colours,
// 21 for black on white. Text wants at least 4.5, large text and marks 3.

#include "glimra/gfx/color.h"

#include <algorithm>
#include <cmath>

namespace vantor::test {

inline double relativeLuminance(glimra::gfx::Color c)
{
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(glimra::gfx::redOf(c)) + 0.7152 * channel(glimra::gfx::greenOf(c))
        + 0.0722 * channel(glimra::gfx::blueOf(c));
}

inline double contrastRatio(glimra::gfx::Color a, glimra::gfx::Color b)
{
    double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace vantor::test
