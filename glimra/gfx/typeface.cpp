/*
 * Turns a mapped font file into a shared typeface whose parts open at different times.
 * makeTypeface opens one FreeType face up front and reads names, style and unscaled metrics from
 * it. Cairo's face, HarfBuzz's font and the face for glyph images are built later over the same
 * mapped bytes, and a clone's weight is applied to each of them anew. The first two are built
 * under call_once and the third under renderMutex; the metric pages, character table and scaled
 * fonts have no lock, so calls that reach them must not overlap.
 */
#include "glimra/gfx/typeface.h"

#include "glimra/gfx/mappedFile.h"
#include "glimra/gfx/typefaceImpl.h"

#include <cairo-ft.h>
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace glimra::gfx {

namespace {

// Each face opens in a FreeType library of its own. A library's faces must be
// made and released one at a time, and a face of a CJK font takes
// milliseconds to open: a worker opening one would hold up every face the UI
// thread opens meanwhile. A library costs a microsecond to make.
FT_Face openFace(const MappedFile& file, int faceIndex)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    FT_Face face = nullptr;
    // FreeType reads these bytes in place and makes no copy, so the mapping must outlive the face.
    // Bits above the low 16 of faceIndex pick a named instance.
    if (FT_New_Memory_Face(library, file.data(), FT_Long(file.size()), faceIndex, &face) != 0) {
        FT_Done_FreeType(library);
        return nullptr;
    }
    return face;
}

/** The library a face opened by openFace was made in, and nothing else. */
FT_Library libraryOf(FT_Face face) { return face->glyph->library; }

void closeFace(FT_Face face)
{
    if (face)
        FT_Done_FreeType(libraryOf(face)); // its one face with it
}

// What Cairo's font face keeps alive: its FreeType face and the bytes under it.
struct DrawingFace {
    FT_Face face;
    std::shared_ptr<MappedFile> file;
};
const cairo_user_data_key_t drawingFaceKey {};

// Cairo calls this when its font face loses the last reference. The FreeType face closes before
// the delete gives up its share of the mapping it reads from.
void releaseDrawingFace(void* data)
{
    auto* owner = static_cast<DrawingFace*>(data);
    closeFace(owner->face);
    delete owner;
}

// Counts up before returning, so the first id is 1 and 0 stays free for empty handles.
std::uint32_t nextTypefaceId()
{
    static std::atomic<std::uint32_t> counter { 0 };
    return ++counter;
}

constexpr FT_ULong weightTag = FT_MAKE_TAG('w', 'g', 'h', 't');

/** Sets the weight axis (others at their defaults); false when there is none. */
bool applyWeight(FT_Face face, int weight)
{
    FT_MM_Var* master = nullptr;
    if (!FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &master) != 0)
        return false;
    std::vector<FT_Fixed> coords(master->num_axis);
    bool found = false;
    for (FT_UInt i = 0; i < master->num_axis; ++i) {
        const FT_Var_Axis& axis = master->axis[i];
        coords[i] = axis.def;
        if (axis.tag == weightTag) {
            // FreeType takes design coordinates in 16.16 fixed point: weight 650 becomes 42598400.
            // On an axis from 200 to 900, a request for 1000 is clamped to 900.
            FT_Fixed wanted = FT_Fixed(weight) * 65536;
            coords[i] = std::clamp(wanted, axis.minimum, axis.maximum);
            found = true;
        }
    }
    if (found)
        FT_Set_Var_Design_Coordinates(face, master->num_axis, coords.data());
    // The axis description was allocated by this library and must be freed through it, also on any
    // new return path.
    FT_Done_MM_Var(libraryOf(face), master);
    return found;
}

bool hasWeightAxis(FT_Face face)
{
    FT_MM_Var* master = nullptr;
    if (!FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &master) != 0)
        return false;
    bool found = false;
    for (FT_UInt i = 0; i < master->num_axis; ++i)
        found = found || master->axis[i].tag == weightTag;
    FT_Done_MM_Var(libraryOf(face), master);
    return found;
}

FontStyle declaredStyle(FT_Face face)
{
    FontStyle style;
    // FreeType marks a missing OS/2 table with version 0xFFFF. A weight or width class outside its
    // range leaves the FontStyle default in place.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
            style.weight = os2->usWeightClass;
        if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9)
            style.width = os2->usWidthClass;
        if (os2->fsSelection & (1 << 9))
            style.slant = FontStyle::Oblique;
        else if (os2->fsSelection & 1)
            style.slant = FontStyle::Italic;
    } else {
        if (face->style_flags & FT_STYLE_FLAG_BOLD)
            style.weight = 700;
        if (face->style_flags & FT_STYLE_FLAG_ITALIC)
            style.slant = FontStyle::Italic;
    }
    return style;
}

// Named instances of a variable font carry their weight in the design
// coordinates rather than in the OS/2 table.
int currentWeight(FT_Face face, int fallback)
{
    FT_MM_Var* master = nullptr;
    if (!FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &master) != 0)
        return fallback;
    std::vector<FT_Fixed> coords(master->num_axis);
    int weight = fallback;
    // Converts back from 16.16 fixed point: 42598400 / 65536 is 650. Without a weight axis the
    // fallback stands.
    if (FT_Get_Var_Design_Coordinates(face, master->num_axis, coords.data()) == 0) {
        for (FT_UInt i = 0; i < master->num_axis; ++i)
            if (master->axis[i].tag == weightTag)
                weight = int(std::lround(coords[i] / 65536.0));
    }
    FT_Done_MM_Var(libraryOf(face), master);
    return weight;
}

// Faces with bitmap strikes and no outlines (colour emoji) report no units
// per em; their advances are still in the units of the font's head table.
int unitsPerEmOf(FT_Face face)
{
    if (face->units_per_EM)
        return face->units_per_EM;
    if (auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD)); head && head->Units_Per_EM)
        return head->Units_Per_EM;
    return 1000;
}

// The largest strike of a bitmap-only face: glyphs are scaled down from it,
// which looks better than scaling up.
int largestStrike(FT_Face face)
{
    // A scalable face gets -1 even when it also has strikes, so its outlines supply the bounds.
    if (FT_IS_SCALABLE(face) || !FT_HAS_FIXED_SIZES(face) || face->num_fixed_sizes <= 0)
        return -1;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
        if (face->available_sizes[i].y_ppem > face->available_sizes[best].y_ppem)
            best = i;
    return best;
}

Typeface makeTypeface(std::shared_ptr<MappedFile> file, const std::string& path, int faceIndex,
    std::optional<int> weight)
{
    FT_Face metricsFace = openFace(*file, faceIndex);
    if (!metricsFace)
        return {};
    // Comes before the reads below, so that the line metrics and later advances are those of the
    // chosen weight.
    if (weight)
        applyWeight(metricsFace, *weight);

    auto impl = std::make_shared<Typeface::Impl>();
    impl->id = nextTypefaceId();
    impl->family = metricsFace->family_name ? metricsFace->family_name : "";
    impl->style = declaredStyle(metricsFace);
    impl->style.weight = weight ? *weight : currentWeight(metricsFace, impl->style.weight);
    impl->file = file;
    impl->path = path;
    impl->faceIndex = faceIndex;
    impl->weightCoordinate = weight;
    impl->metricsFace = metricsFace;
    impl->unitsPerEm = unitsPerEmOf(metricsFace);
    impl->strike = largestStrike(metricsFace);
    // Sets the size metrics of the strike; strikeBounds divides by the y_ppem selected here.
    if (impl->strike >= 0)
        FT_Select_Size(metricsFace, impl->strike);
    impl->ascender = metricsFace->ascender;
    impl->descender = metricsFace->descender;
    // The descender is negative, so adding it subtracts: height 1250, ascender 950 and descender
    // -250 leave a gap of 50. A height smaller than the two together gives 0.
    impl->lineGap = std::max(0.0f, float(metricsFace->height - metricsFace->ascender + metricsFace->descender));
    impl->weightAxis = hasWeightAxis(metricsFace);
    impl->glyphCount = std::size_t(std::max<FT_Long>(0, metricsFace->num_glyphs));
    // Rounds up, so 600 glyphs get 3 page slots. These are null pointers until metricsPageOf fills
    // them.
    impl->metricsPages.resize((impl->glyphCount + Typeface::Impl::metricsPageSize - 1) / Typeface::Impl::metricsPageSize);
    return Typeface::fromImpl(std::move(impl));
}

} // namespace

// Runs once whatever the outcome: a failed open leaves cairoFace null for good, and later calls
// return null without trying again.
cairo_font_face_t* Typeface::Impl::drawingFace()
{
    std::call_once(cairoFaceMade, [this] {
        FT_Face drawFace = file ? openFace(*file, faceIndex) : nullptr;
        if (!drawFace)
            return;
        // Cairo reads the face's current design coordinates when it first sees
        // the face, so the weight must be applied before this point.
        if (weightCoordinate)
            applyWeight(drawFace, *weightCoordinate);
        cairo_font_face_t* face = nullptr;
        {
#if defined(__SANITIZE_ADDRESS__)
            // Cairo 1.16 loses the FT_MM_Var it reads from a variable face here (fixed
            // in later releases): a few hundred bytes per typeface. Not ours to report.
            __lsan::ScopedDisabler cairoLeaksHere;
#endif
            face = cairo_ft_font_face_create_for_ft_face(drawFace, FT_LOAD_DEFAULT);
        }
        // Cairo does not take over the FreeType face, so its owner is attached as user data. The
        // owner shares the mapping because a scaled font can outlive this typeface.
        auto* owner = new DrawingFace { drawFace, file };
        if (cairo_font_face_set_user_data(face, &drawingFaceKey, owner, releaseDrawingFace) != CAIRO_STATUS_SUCCESS) {
            releaseDrawingFace(owner);
            cairo_font_face_destroy(face);
            return;
        }
        cairoFace = face;
    });
    return cairoFace;
}

hb_font_t* Typeface::Impl::shapingFont()
{
    std::call_once(shapingFontMade, [this] {
        if (!file)
            return;
        // The blob keeps the mapped bytes alive for as long as HarfBuzz reads them.
        auto* keep = new std::shared_ptr<MappedFile>(file);
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file->data()), unsigned(file->size()),
            HB_MEMORY_MODE_READONLY, keep, [](void* bytes) { delete static_cast<std::shared_ptr<MappedFile>*>(bytes); });
        // The low 16 bits are the face within the file and the bits above are a named instance
        // counted from 1, where HarfBuzz counts from 0: 0x20001 is face 1 and HarfBuzz instance 1.
        hb_face_t* face = hb_face_create(blob, unsigned(faceIndex & 0xFFFF));
        hb_blob_destroy(blob);
        hb_font_t* font = hb_font_create(face);
        hb_face_destroy(face);
        if (const int instance = faceIndex >> 16; instance > 0)
            hb_font_set_var_named_instance(font, unsigned(instance - 1));
        if (weightCoordinate) {
            const hb_variation_t weight { HB_TAG('w', 'g', 'h', 't'), float(*weightCoordinate) };
            hb_font_set_variations(font, &weight, 1);
        }
        hb_font_make_immutable(font);
        shapingFontHandle = font;
    });
    return shapingFontHandle;
}

// The FreeType faces close in the body, while the file member still holds the mapping they read.
// Cairo and HarfBuzz objects are only unreferenced here.
Typeface::Impl::~Impl()
{
    if (shapingFontHandle)
        hb_font_destroy(shapingFontHandle);
    for (auto& [key, font] : scaledFonts)
        cairo_scaled_font_destroy(font);
    if (cairoFace)
        cairo_font_face_destroy(cairoFace);
    closeFace(renderFace);
    closeFace(metricsFace);
}

// The caller holds renderMutex. Unlike the call_once members, a failed open leaves renderFace null
// and the next call tries again.
FT_Face Typeface::Impl::renderingFace()
{
    if (renderFace || !file)
        return renderFace;
    renderFace = openFace(*file, faceIndex);
    if (renderFace && weightCoordinate)
        applyWeight(renderFace, *weightCoordinate);
    if (renderFace && strike >= 0)
        FT_Select_Size(renderFace, strike);
    return renderFace;
}

namespace {

// Bitmap strikes carry their bounds in pixels at the strike's size.
RectF strikeBounds(FT_Face face, GlyphId glyph, int unitsPerEm)
{
    if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR | FT_LOAD_BITMAP_METRICS_ONLY) != 0 || !face->size)
        return {};
    float ppem = float(face->size->metrics.y_ppem);
    if (ppem <= 0)
        return {};
    const FT_Glyph_Metrics& px = face->glyph->metrics; // 26.6 pixels
    // The 64 undoes the 26.6 format. With 2048 units per em and a strike of 128 pixels the factor
    // is 0.25, so a glyph 128 pixels wide (8192) becomes 2048 units.
    float toUnits = float(unitsPerEm) / (ppem * 64);
    // Bearings run upwards and the rectangle downwards: a bearing of 100 and a height of 120 put
    // the top at -100 and the bottom at 20, before scaling.
    return { px.horiBearingX * toUnits, -px.horiBearingY * toUnits, (px.horiBearingX + px.width) * toUnits,
        (px.height - px.horiBearingY) * toUnits };
}

RectF outlineBounds(FT_Face face, GlyphId glyph)
{
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return {};
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0)
        return {};
    FT_BBox box;
    // The control box covers the curve control points as well, so it can be larger than the ink
    // but needs no curve solving.
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Flipping y swaps the extremes: yMin -200 and yMax 700 become a top of -700 and a bottom of
    // 200.
    return { float(box.xMin), float(-box.yMax), float(box.xMax), float(-box.yMin) };
}

} // namespace

// No range check here: advance and bounds turn away glyphs past glyphCount first. Glyph 600 is
// slot 88 of page 2.
Typeface::Impl::MetricsPage& Typeface::Impl::metricsPageOf(GlyphId glyph)
{
    std::unique_ptr<MetricsPage>& page = metricsPages[glyph / metricsPageSize];
    if (!page)
        page = std::make_unique<MetricsPage>();
    return *page;
}

float Typeface::Impl::advance(GlyphId glyph)
{
    if (glyph >= glyphCount)
        return 0;
    MetricsPage& page = metricsPageOf(glyph);
    const std::size_t slot = glyph % metricsPageSize;
    if (!page.advanceLoaded[slot]) {
        // Marked before the query, so a glyph whose query fails keeps advance 0 and is not asked
        // for again.
        page.advanceLoaded[slot] = true;
        // Unscaled, the advance is read from the horizontal metrics table
        // (with the variations applied) without loading the glyph.
        FT_Fixed advance = 0;
        if (FT_Get_Advance(metricsFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) == 0)
            page.metrics[slot].advance = float(advance);
    }
    return page.metrics[slot].advance;
}

// The reference stays valid as long as the typeface: pages are held by pointer and are not
// replaced once made.
const RectF& Typeface::Impl::bounds(GlyphId glyph)
{
    static const RectF none;
    if (glyph >= glyphCount)
        return none;
    MetricsPage& page = metricsPageOf(glyph);
    const std::size_t slot = glyph % metricsPageSize;
    if (!page.boundsLoaded[slot]) {
        page.boundsLoaded[slot] = true;
        page.metrics[slot].bounds = strike >= 0 ? strikeBounds(metricsFace, glyph, unitsPerEm) : outlineBounds(metricsFace, glyph);
    }
    return page.metrics[slot].bounds;
}

// Both sets are built once and shared, so a caller must not change or destroy the result. With
// hinting off, text keeps the proportions of the unhinted advances.
cairo_font_options_t* textFontOptions(bool antiAlias)
{
    static cairo_font_options_t* smooth = [] {
        auto* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        return o;
    }();
    static cairo_font_options_t* aliased = [] {
        auto* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        return o;
    }();
    return antiAlias ? smooth : aliased;
}

cairo_scaled_font_t* Typeface::Impl::scaledFont(float size, bool antiAlias)
{
    ScaledKey key { size, antiAlias };
    if (auto it = scaledFonts.find(key); it != scaledFonts.end())
        return it->second;
    if (!drawingFace())
        return nullptr;
    cairo_matrix_t fontMatrix, identity;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* font = cairo_scaled_font_create(drawingFace(), &fontMatrix, &identity, textFontOptions(antiAlias));
    // The map owns this one reference and the destructor releases it; callers only borrow the
    // font.
    scaledFonts.emplace(key, font);
    return font;
}

Typeface::Typeface() = default;

Typeface::Typeface(std::shared_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

Typeface Typeface::fromImpl(std::shared_ptr<Impl> impl) { return Typeface(std::move(impl)); }

Typeface Typeface::fromFile(const std::string& path, int faceIndex)
{
    auto file = MappedFile::open(path);
    // FreeType takes a negative index as a question about the format and not as a face to open.
    if (!file || faceIndex < 0)
        return {};
    return makeTypeface(std::move(file), path, faceIndex, std::nullopt);
}

std::string Typeface::familyName() const { return m_impl ? m_impl->family : std::string(); }
FontStyle Typeface::style() const { return m_impl ? m_impl->style : FontStyle {}; }
std::uint32_t Typeface::uniqueId() const { return m_impl ? m_impl->id : 0; }
int Typeface::unitsPerEm() const { return m_impl ? m_impl->unitsPerEm : 0; }
bool Typeface::hasWeightAxis() const { return m_impl && m_impl->weightAxis; }
bool Typeface::hasColorGlyphs() const { return m_impl && m_impl->metricsFace && FT_HAS_COLOR(m_impl->metricsFace); }

// Fills the table through m_impl although the method is const, and reads metricsFace without a
// lock, so two threads must not call it on one typeface at once.
GlyphId Typeface::glyphForChar(char32_t codePoint) const
{
    if (!m_impl)
        return 0;
    auto& low = m_impl->lowCharGlyphs;
    if (codePoint < Impl::lowCharLimit) {
        if (low.empty())
            low.resize(Impl::lowCharLimit);
        // A character known to be missing is stored as 1 and so is not looked up again; glyph 36
        // is stored as 37.
        if (low[codePoint] != 0)
            return GlyphId(low[codePoint] - 1);
    }
    FT_UInt glyph = FT_Get_Char_Index(m_impl->metricsFace, FT_ULong(codePoint));
    // Dropping 0xFFFF keeps glyph + 1 within 16 bits.
    if (glyph > 0xFFFE)
        glyph = 0;
    if (codePoint < Impl::lowCharLimit)
        low[codePoint] = GlyphId(glyph + 1);
    return GlyphId(glyph);
}

GlyphId Typeface::shapingGlyphForChar(char32_t codePoint) const
{
    hb_font_t* shaper = m_impl ? m_impl->shapingFont() : nullptr;
    hb_codepoint_t glyph = 0;
    if (!shaper || !hb_font_get_nominal_glyph(shaper, hb_codepoint_t(codePoint), &glyph) || glyph > 0xFFFE)
        return 0;
    return GlyphId(glyph);
}

void Typeface::openForRendering() const
{
    if (!m_impl)
        return;
    std::lock_guard lock(m_impl->renderMutex);
    m_impl->renderingFace();
}

Typeface Typeface::withWeight(int weight) const
{
    if (!hasWeightAxis())
        return {};
    // Starts from the file's face: a 700 clone asked for 400 is simply 400. Two clones at one
    // weight have separate ids and caches and are not equal.
    return makeTypeface(m_impl->file, m_impl->path, m_impl->faceIndex, weight);
}

} // namespace glimra::gfx
