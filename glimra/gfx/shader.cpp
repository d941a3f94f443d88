/*
 * Builds immutable gradients from colours and optional positions; both factories share one stop
 * builder, whose empty result makes them return an empty shader.
 */
#include "glimra/gfx/shader.h"

#include "glimra/gfx/shaderImpl.h"

#include <algorithm>

namespace glimra::gfx {

namespace {

std::vector<Shader::Stop> makeStops(std::span<const Color> colors, std::span<const float> positions)
{
    std::vector<Shader::Stop> stops;
    // Requiring two colours also keeps the division by size minus one below from dividing by zero.
    if (colors.size() < 2 || (!positions.empty() && positions.size() != colors.size()))
        return stops;
    stops.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Three colours without positions land at 0, 0.5 and 1; given positions are clamped to
        // that range but not sorted.
        float offset = positions.empty() ? float(i) / float(colors.size() - 1) : std::clamp(positions[i], 0.0f, 1.0f);
        stops.push_back({ offset, colors[i] });
    }
    return stops;
}

} // namespace

Shader Shader::linearGradient(PointF start, PointF end, std::span<const Color> colors, std::span<const float> positions)
{
    auto stops = makeStops(colors, positions);
    if (stops.empty())
        return {};
    return Shader(std::make_shared<const Impl>(Impl { Impl::Kind::Linear, start, end, 0, std::move(stops) }));
}

Shader Shader::radialGradient(PointF center, float radius, std::span<const Color> colors,
    std::span<const float> positions)
{
    auto stops = makeStops(colors, positions);
    // Written as a negation so that a NaN radius is refused too.
    if (stops.empty() || !(radius > 0))
        return {};
    return Shader(std::make_shared<const Impl>(Impl { Impl::Kind::Radial, center, {}, radius, std::move(stops) }));
}

} // namespace glimra::gfx
