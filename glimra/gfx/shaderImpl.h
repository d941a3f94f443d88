#pragma once

// Internal to the canvas layer: how a shader is stored.

#include "glimra/gfx/shader.h"

#include <vector>

namespace glimra::gfx {

struct Shader::Impl {
    enum class Kind { Linear, Radial } kind;
    PointF start;     // linear: start point; radial: centre
    PointF end;       // linear only
    float radius = 0; // radial only
    std::vector<Stop> stops;
};

} // namespace glimra::gfx
