#include "glimra/gfx/glyphShaping.h"

#include "glimra/gfx/typefaceImpl.h"

#include <hb.h>

#include <memory>

namespace glimra::gfx {

namespace {

struct BufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

hb_buffer_t* threadBuffer()
{
    thread_local std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    hb_buffer_clear_contents(buffer.get());
    return buffer.get();
}

/**
 * The language a buffer is shaped in: the process's default, which HarfBuzz
 * makes on its first use and publishes through atomics of its own that the
 * thread sanitizer cannot see. Made here once, behind a guard every shaping
 * thread passes, so that no thread reads it before the one that made it
 * has been seen to finish.
 */
hb_language_t defaultLanguage()
{
    static const hb_language_t language = hb_language_get_default();
    return language;
}

} // namespace

void shapeGlyphs(const ScaledFont& font, std::string_view text, const ShapingRun& run, std::vector<ShapedGlyph>& out)
{
    Typeface::Impl* face = font.typeface().impl();
    hb_font_t* shaper = face ? face->shapingFont() : nullptr;
    if (!shaper || run.length == 0 || run.start + run.length > text.size())
        return;
    hb_buffer_t* buffer = threadBuffer();
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), unsigned(run.start), int(run.length));
    hb_buffer_set_direction(buffer, run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (run.script != 0)
        hb_buffer_set_script(buffer, hb_script_t(run.script));
    hb_buffer_set_language(buffer, defaultLanguage());
    hb_buffer_guess_segment_properties(buffer); // the script when not given
    hb_shape(shaper, buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    const unsigned upem = hb_face_get_upem(hb_font_get_face(shaper));
    const float scale = upem > 0 ? font.size() / float(upem) : 0.0f;
    out.reserve(out.size() + count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph glyph;
        glyph.glyph = infos[i].codepoint > 0xFFFE ? GlyphId(0) : GlyphId(infos[i].codepoint);
        glyph.cluster = infos[i].cluster;
        glyph.advance = float(positions[i].x_advance) * scale;
        glyph.offsetX = float(positions[i].x_offset) * scale;
        glyph.offsetY = -float(positions[i].y_offset) * scale;
        out.push_back(glyph);
    }
}

} // namespace glimra::gfx
