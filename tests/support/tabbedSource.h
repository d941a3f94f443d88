#pragma once

// A C file in git's own style, indented with tabs and holding a few control
// characters, and its twin: the same file with each tab written as the
// spaces up to its next stop of four columns and the control characters left
// out. A diff of the one must paint exactly as the diff of the other; the
// pages are checked by painting both and comparing the pixels.

#include "glimra/gfx/bitmap.h"
#include "glimra/ui/widget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vantor::test {

struct TabbedSource {
    std::string before;
    std::string after;
};

/**
 * Line 5 changes, so the hunk starts at line 2 and its header names line 1,
 * tabs and all. In the word comparison the changed word lies between tabs.
 */
inline const TabbedSource tabbedSource {
    "static int\tadd(int a,\tint b)\n{\n\tint sum;\t/* the result */\x1b[0m\n\n"
    "\tsum = a + b;\n\tif (sum < 0)\n\t\treturn 0;\f\n\treturn sum;\n}\n",
    "static int\tadd(int a,\tint b)\n{\n\tint sum;\t/* the result */\x1b[0m\n\n"
    "\tsum = a - b;\t/* changed */\n\tif (sum < 0)\n\t\treturn 0;\f\n\treturn sum;\n}\n",
};

/** tabbedSource as it shows: written out by hand, so a wrong expansion cannot hide in it. */
inline const TabbedSource spacedSource {
    "static int  add(int a,  int b)\n{\n    int sum;    /* the result */[0m\n\n"
    "    sum = a + b;\n    if (sum < 0)\n        return 0;\n    return sum;\n}\n",
    "static int  add(int a,  int b)\n{\n    int sum;    /* the result */[0m\n\n"
    "    sum = a - b;    /* changed */\n    if (sum < 0)\n        return 0;\n    return sum;\n}\n",
};

/** The part of the widget that shows in its window: its rectangle cut by every ancestor's. */
inline glimra::ui::Rect shownArea(const glimra::ui::Widget& widget)
{
    glimra::ui::Rect area = glimra::ui::Rect::fromPointSize(widget.windowPosition(), widget.size());
    for (const glimra::ui::Widget* up = widget.parent(); up; up = up->parent())
        area = area.intersected(glimra::ui::Rect::fromPointSize(up->windowPosition(), up->size()));
    return area;
}

/** A copy of an area's pixels, row after row: a window's picture is painted over in place, a copy stays. */
struct AreaPixels {
    int width = 0;
    int height = 0;
    std::vector<glimra::gfx::Color> pixels;
};

inline AreaPixels copyArea(const glimra::gfx::Bitmap& picture, glimra::ui::Rect area)
{
    AreaPixels copy { area.width(), area.height(), {} };
    copy.pixels.reserve(std::size_t(std::max(0, area.width() * area.height())));
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            copy.pixels.push_back(picture.pixel(x, y));
    return copy;
}

/** The first line on which two copies differ, 0 when their sizes do; -1 when they are alike. */
inline int firstDifferentLine(const AreaPixels& a, const AreaPixels& b)
{
    if (a.width != b.width || a.height != b.height)
        return 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i])
            return int(i) / std::max(1, a.width);
    return -1;
}

} // namespace vantor::test
