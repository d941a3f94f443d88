#pragma once

#include "glimra/common/geometry.h"

#include <string_view>

namespace glimra::ui {

class Image;

/** What a button painter reads of its widget (push button, check box, switch, radio button). */
struct ButtonLook {
    Size size;
    int state = 0; // 0 normal, 1 hovered, 2 pressed, 3 disabled
    bool focused = false;
    std::string_view text;
    bool checked = false;
    const Image* icon = nullptr; // push buttons only; null or empty: no icon
};

} // namespace glimra::ui
