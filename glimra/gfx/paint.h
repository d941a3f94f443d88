#pragma once

#include "glimra/gfx/color.h"
#include "glimra/gfx/shader.h"

#include <cstdint>

namespace glimra::gfx {

enum class PaintStyle : std::uint8_t { Fill, Stroke, StrokeAndFill };
enum class StrokeCap : std::uint8_t { Butt, Round, Square };
enum class StrokeJoin : std::uint8_t { Miter, Round, Bevel };

/**
 * How drawn pixels combine with what the canvas holds (Porter-Duff). Modes
 * that would also change pixels outside the shape (SrcIn, DstIn, DstOut) are
 * limited to the shape, as a drawing call never touches pixels it does not cover.
 */
enum class BlendMode : std::uint8_t { SrcOver, Src, Clear, SrcIn, DstIn, DstOut, SrcATop, Plus, Multiply, Screen };

/**
 * How to draw: colour or shader, fill or stroke, anti-aliasing, blending, and
 * two effects: a Gaussian blur of the drawn shape and a colour tint.
 * Like its model, anti-aliasing is off unless asked for.
 */
class Paint {
public:
    Paint() = default;
    explicit Paint(Color color)
        : m_color(color)
    {
    }

    Color color() const { return m_color; }
    void setColor(Color color) { m_color = color; }
    std::uint8_t alpha() const { return alphaOf(m_color); }
    void setAlpha(std::uint8_t alpha) { m_color = withAlpha(m_color, alpha); }

    PaintStyle style() const { return m_style; }
    void setStyle(PaintStyle style) { m_style = style; }
    /** 0 draws a hairline one device pixel wide. */
    float strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(float width) { m_strokeWidth = width < 0 ? 0 : width; }
    StrokeCap strokeCap() const { return m_cap; }
    void setStrokeCap(StrokeCap cap) { m_cap = cap; }
    StrokeJoin strokeJoin() const { return m_join; }
    void setStrokeJoin(StrokeJoin join) { m_join = join; }
    float miterLimit() const { return m_miterLimit; }
    void setMiterLimit(float limit) { m_miterLimit = limit; }

    bool isAntiAlias() const { return m_antiAlias; }
    void setAntiAlias(bool on) { m_antiAlias = on; }

    BlendMode blendMode() const { return m_blendMode; }
    void setBlendMode(BlendMode mode) { m_blendMode = mode; }

    /** Replaces the colour's RGB; the paint's alpha still scales the shader. */
    const Shader& shader() const { return m_shader; }
    void setShader(Shader shader) { m_shader = std::move(shader); }

    /**
     * Blurs what is drawn with a Gaussian of this standard deviation in pixels
     * (both directions, transparent beyond the shape); 0 draws it sharp.
     */
    float blurSigma() const { return m_blurSigma; }
    void setBlurSigma(float sigma) { m_blurSigma = sigma > 0 ? sigma : 0; }

    /**
     * A colour filter: every drawn pixel keeps its coverage but takes this
     * colour (source-in), its alpha scaled by the colour's alpha. Used on
     * images and layers to colour icons. Alpha 0 means no tint.
     */
    Color tint() const { return m_tint; }
    void setTint(Color tint) { m_tint = tint; }
    bool hasTint() const { return alphaOf(m_tint) != 0; }

private:
    Color m_color = 0xff000000;
    PaintStyle m_style = PaintStyle::Fill;
    float m_strokeWidth = 0;
    StrokeCap m_cap = StrokeCap::Butt;
    StrokeJoin m_join = StrokeJoin::Miter;
    float m_miterLimit = 4;
    bool m_antiAlias = false;
    BlendMode m_blendMode = BlendMode::SrcOver;
    Shader m_shader;
    float m_blurSigma = 0;
    Color m_tint = 0;
};

} // namespace glimra::gfx
