#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/bitmap.h"

namespace glimra::ui {

/** The picture that follows the pointer during a drag. */
struct DragImage {
    gfx::Bitmap bitmap; // premultiplied ARGB32
    Point hotspot;      // the bitmap's point that stays under the pointer
};

} // namespace glimra::ui
