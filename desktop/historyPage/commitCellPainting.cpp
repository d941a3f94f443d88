#include "desktop/historyPage/commitCellPainting.h"

#include "common/textHelpers.h"
#include "desktop/historyPage/cellTextCache.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/image.h"
#include "glimra/gfx/matrix.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/path.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/gfx/shader.h"
#include "glimra/ui/clusterPrefixes.h"
#include "glimra/ui/font.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textResources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantor::desktop {

namespace {

using glimra::gfx::Canvas;
using glimra::gfx::Paint;
using glimra::gfx::PaintStyle;
using glimra::gfx::RectF;
using glimra::gfx::ScaledFont;
using glimra::gfx::Shader;

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// The handful of fonts a row uses, resolved once per thread and collection
// of fonts: a window made after another on this thread (or a face registered
// since) would otherwise draw its rows in the typefaces of the one before,
// whose glyphs nothing renders ahead for it.
const ScaledFont& cachedFont(bool monospace, int weight, float size)
{
    struct Resolved {
        std::uint64_t generation = 0;
        std::map<std::tuple<bool, int, float>, ScaledFont> fonts;
    };
    thread_local Resolved resolved;
    const auto* resources = glimra::ui::TextResources::current();
    if (const std::uint64_t generation = resources ? resources->fonts().generation() : 0;
        generation != resolved.generation) {
        resolved.fonts.clear();
        resolved.generation = generation;
    }
    const auto key = std::make_tuple(monospace, weight, size);
    if (auto found = resolved.fonts.find(key); found != resolved.fonts.end())
        return found->second;
    const glimra::ui::Font font = monospace ? monospaceFont(size) : uiFont(weight, size);
    return resolved.fonts.emplace(key, font.toScaledFont()).first->second;
}

float centeredBaseline(const ScaledFont& font, float y)
{
    const auto metrics = font.metrics();
    return y - (metrics.ascent + metrics.descent) / 2;
}

Paint strokePaint(std::uint32_t colour, float width)
{
    Paint paint(colour);
    paint.setStyle(PaintStyle::Stroke);
    paint.setStrokeWidth(width);
    paint.setAntiAlias(true);
    return paint;
}

const Paint& edgePaint(std::uint32_t colour)
{
    thread_local std::unordered_map<std::uint32_t, Paint> paints;
    if (auto found = paints.find(colour); found != paints.end())
        return found->second;
    return paints.emplace(colour, strokePaint(colour, 2.5f)).first->second;
}

const Shader& bodyShader(float radius, std::uint32_t colour)
{
    thread_local std::map<std::pair<float, std::uint32_t>, Shader> shaders;
    const auto key = std::make_pair(radius, colour);
    if (auto found = shaders.find(key); found != shaders.end())
        return found->second;
    const std::array<glimra::gfx::Color, 3> colours { lightenColor(colour), colour, darkenColor(colour, 0.35f) };
    const std::array<float, 3> stops { 0.0f, 0.55f, 1.0f };
    return shaders
        .emplace(key, Shader::radialGradient({ -0.28f * radius, -0.32f * radius }, 1.15f * radius, colours, stops))
        .first->second;
}

const Shader& highlightShader(float radius)
{
    thread_local std::map<float, Shader> shaders;
    if (auto found = shaders.find(radius); found != shaders.end())
        return found->second;
    const std::array<glimra::gfx::Color, 2> colours { withAlpha(0xFFFFFFFF, 160), 0x00000000 };
    return shaders.emplace(radius, Shader::radialGradient({ -0.28f * radius, -0.32f * radius }, 0.45f * radius, colours))
        .first->second;
}

const Shader& glossShader(float radius)
{
    thread_local std::map<float, Shader> shaders;
    if (auto found = shaders.find(radius); found != shaders.end())
        return found->second;
    const std::array<glimra::gfx::Color, 2> colours { withAlpha(0xFFFFFFFF, 90), 0x00000000 };
    return shaders
        .emplace(radius, Shader::linearGradient({ -0.6f * radius, -0.6f * radius }, { 0.4f * radius, 0.4f * radius }, colours))
        .first->second;
}

/**
 * The straight segments of a graph row that pass lanes other than the node's,
 * gathered by colour and stroked once a colour instead of once a segment: a
 * wide row's lanes cost a handful of strokes. Each lies on a lane of its own,
 * so none overlaps another and the pixels are those of one stroke each.
 */
class StraightSegments {
public:
    void add(std::uint32_t colour, float x1, float y1, float x2, float y2)
    {
        auto batch = std::find_if(m_batches.begin(), m_batches.begin() + std::ptrdiff_t(m_used),
            [colour](const Batch& candidate) { return candidate.colour == colour; });
        if (batch == m_batches.begin() + std::ptrdiff_t(m_used)) {
            if (m_used == m_batches.size())
                m_batches.emplace_back();
            batch = m_batches.begin() + std::ptrdiff_t(m_used++);
            batch->colour = colour;
            batch->path.reset();
        }
        batch->path.moveTo(x1, y1).lineTo(x2, y2);
    }

    void flush(Canvas& canvas)
    {
        for (std::size_t i = 0; i < m_used; ++i)
            canvas.drawPath(m_batches[i].path, edgePaint(m_batches[i].colour));
        m_used = 0;
    }

private:
    struct Batch {
        std::uint32_t colour = 0;
        glimra::gfx::Path path;
    };
    std::vector<Batch> m_batches; // the first m_used are gathering; the others keep their allocations
    std::size_t m_used = 0;
};

Paint shaderPaint(const Shader& shader, PaintStyle style)
{
    Paint paint(0xFF000000);
    paint.setStyle(style);
    paint.setShader(shader);
    paint.setAntiAlias(true);
    if (style == PaintStyle::Stroke)
        paint.setStrokeWidth(2.5f);
    return paint;
}

void fillRect(Canvas& canvas, const RectF& rect, std::uint32_t colour)
{
    Paint paint(colour);
    canvas.drawRect(rect, paint);
}

void paintCommitNode(Canvas& canvas, float cx, float cy, float radius, std::uint32_t colour, bool merge,
    std::uint32_t background)
{
    canvas.save();
    canvas.translate(cx, cy);
    if (merge) {
        Paint fill(background);
        fill.setAntiAlias(true);
        canvas.drawCircle(0, 0, radius, fill);
        canvas.drawCircle(0, 0, radius, edgePaint(colour));
        canvas.drawCircle(0, 0, radius, shaderPaint(glossShader(radius), PaintStyle::Stroke));
    } else {
        Paint fill(colour);
        fill.setAntiAlias(true);
        canvas.drawCircle(0, 0, radius, fill);
        canvas.drawCircle(0, 0, radius, shaderPaint(bodyShader(radius, colour), PaintStyle::Fill));
        canvas.drawCircle(0, 0, radius, shaderPaint(highlightShader(radius), PaintStyle::Fill));
    }
    canvas.restore();
}

/** What a round mark looks like: its kind, colours and radius, and where its centre falls within a device pixel. */
struct MarkLook {
    int kind = 0; // 0: a commit node, 1: a merge node, 2: an author's disc
    std::uint32_t colour = 0;
    std::uint32_t background = 0;
    float radius = 0;
    int quarterX = 0; // the centre's fraction of a device pixel, in quarters
    int quarterY = 0;

    friend auto operator<=>(const MarkLook&, const MarkLook&) = default;
};

using MarkPictures = std::map<MarkLook, glimra::gfx::Image>;

/** The pictures this thread keeps: a theme or two of looks at most. */
MarkPictures& markPictures()
{
    thread_local MarkPictures pictures;
    return pictures;
}

/** The stroke and its anti-aliased rim reach past the radius. */
int markHalfSize(const MarkLook& look) { return int(std::ceil(look.radius)) + 3; }

/** A picture of the mark `draw(canvas, x, y)` draws, centred at the look's fraction of a pixel. */
template<typename Draw>
glimra::gfx::Image markPicture(const MarkLook& look, Draw draw)
{
    const int half = markHalfSize(look);
    glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(2 * half, 2 * half);
    {
        Canvas picture(bitmap);
        draw(picture, float(half) + float(look.quarterX) / 4, float(half) + float(look.quarterY) / 4);
    }
    return glimra::gfx::Image::fromBitmap(bitmap);
}

/**
 * Draws a small round mark (a commit node, an author's disc) centred at
 * (cx, cy) by `draw(canvas, x, y)`, through a picture of it kept per look: a
 * screen of rows copies a handful of pictures instead of rasterising three
 * shaded circles a row. The picture is drawn at the centre's fraction of a
 * pixel and copied onto whole pixels, so what shows is the mark drawn in
 * place, up to the rounding of one blend on its anti-aliased rim. Under any
 * transform beyond a translation, or off the quarter pixels, it draws in place.
 */
template<typename Draw>
void drawMark(Canvas& canvas, float cx, float cy, MarkLook look, Draw draw)
{
    const glimra::gfx::Matrix matrix = canvas.totalMatrix();
    const float deviceX = cx + matrix.translateX, deviceY = cy + matrix.translateY;
    const float fractionX = deviceX - std::floor(deviceX), fractionY = deviceY - std::floor(deviceY);
    const bool translatedOnly = matrix.scaleX == 1 && matrix.scaleY == 1 && matrix.skewX == 0 && matrix.skewY == 0;
    if (!translatedOnly || fractionX * 4 != std::floor(fractionX * 4) || fractionY * 4 != std::floor(fractionY * 4)) {
        draw(canvas, cx, cy);
        return;
    }
    look.quarterX = int(fractionX * 4);
    look.quarterY = int(fractionY * 4);
    MarkPictures& pictures = markPictures();
    auto found = pictures.find(look);
    if (found == pictures.end()) {
        if (pictures.size() >= 256)
            pictures.clear(); // never grows without bound
        found = pictures.emplace(look, markPicture(look, draw)).first;
    }
    const float half = float(markHalfSize(look));
    canvas.drawImage(found->second, cx - fractionX - half, cy - fractionY - half);
}

/** How a commit node looks in a palette: its lane's colour, shaded, a ring for a merge. */
MarkLook nodeLook(const Palette& palette, std::uint32_t colour, bool merge)
{
    return MarkLook { .kind = merge ? 1 : 0, .colour = colour, .background = palette[26], .radius = merge ? 6.2f : 5.5f };
}

void drawNode(Canvas& canvas, float x, float y, const MarkLook& look)
{
    paintCommitNode(canvas, x, y, look.radius, look.colour, look.kind == 1, look.background);
}

MarkLook discLook(std::uint32_t colour) { return MarkLook { .kind = 2, .colour = colour, .radius = 9 }; }

void drawDisc(Canvas& canvas, float x, float y, const MarkLook& look)
{
    Paint disc(look.colour);
    disc.setAntiAlias(true);
    canvas.drawCircle(x, y, look.radius, disc);
}

bool isLightBackground(std::uint32_t background) { return ((background >> 16) & 0xFF) >= 0x80; }

/**
 * A band of a horizontal gradient: `width` × `height` pixels, the colour going
 * from `from` at x = `start` to `to` at x = `end`, x measured from the band's left.
 */
struct GradientBand {
    int width = 0;
    int height = 0;
    float start = 0;
    float end = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;

    friend auto operator<=>(const GradientBand&, const GradientBand&) = default;
};

void drawGradientBand(Canvas& canvas, float left, float top, const GradientBand& band)
{
    const std::array<glimra::gfx::Color, 2> colours { band.from, band.to };
    Paint paint(0xFF000000);
    paint.setShader(Shader::linearGradient({ left + band.start, top }, { left + band.end, top }, colours));
    canvas.drawRect({ left, top, left + float(band.width), top + float(band.height) }, paint);
}

/**
 * Draws `band` with its top left at (left, top), through a picture of it kept
 * per band: a gradient costs Cairo several times what copying its pixels
 * does, and every row of the graph shades its edge. The picture is the band
 * drawn at the origin, so on whole pixels what shows is the band drawn in
 * place; elsewhere, or under any transform beyond a translation, it draws in place.
 */
void paintGradientBand(Canvas& canvas, float left, float top, const GradientBand& band)
{
    const glimra::gfx::Matrix matrix = canvas.totalMatrix();
    const float deviceX = left + matrix.translateX, deviceY = top + matrix.translateY;
    const bool translatedOnly = matrix.scaleX == 1 && matrix.scaleY == 1 && matrix.skewX == 0 && matrix.skewY == 0;
    if (!translatedOnly || deviceX != std::floor(deviceX) || deviceY != std::floor(deviceY) || band.width <= 0
        || band.height <= 0) {
        drawGradientBand(canvas, left, top, band);
        return;
    }
    thread_local std::map<GradientBand, glimra::gfx::Image> pictures;
    auto found = pictures.find(band);
    if (found == pictures.end()) {
        if (pictures.size() >= 64)
            pictures.clear(); // a few row heights and looks at a time: never grows without bound
        glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(band.width, band.height);
        {
            Canvas picture(bitmap);
            drawGradientBand(picture, 0, 0, band);
        }
        found = pictures.emplace(band, glimra::gfx::Image::fromBitmap(bitmap)).first;
    }
    canvas.drawImage(found->second, left, top);
}

void paintGraphBackground(Canvas& canvas, const RectF& cell, const Palette& palette)
{
    const std::uint32_t base = palette[26];
    fillRect(canvas, { cell.left, cell.top + 1, cell.right, cell.bottom }, darkenColor(base, 0.07f));
    fillRect(canvas, { cell.right - 1, cell.top, cell.right, cell.bottom }, darkenColor(base, 0.18f));
    const std::uint32_t shade = isLightBackground(base) ? withAlpha(0xFF000000, 50) : withAlpha(0xFFFFFFFF, 18);
    const GradientBand band { .width = 13, .height = int(cell.bottom - cell.top) - 1, .start = 0, .end = 14,
        .from = 0x00000000, .to = shade };
    paintGradientBand(canvas, cell.right - 14, cell.top + 1, band);
}

// Lanes cut off by the column's edge fade into the column's background, so a
// clipped graph never ends in a hard cut that looks like a painting error.
void paintGraphClipFade(Canvas& canvas, const RectF& cell, const Palette& palette, bool left, bool right)
{
    constexpr int fadeWidth = 22;
    const std::uint32_t background = darkenColor(palette[26], 0.07f);
    GradientBand band { .width = fadeWidth, .height = int(cell.bottom - cell.top) - 1, .start = 0, .end = float(fadeWidth),
        .from = withAlpha(background, 0), .to = background };
    if (right)
        paintGradientBand(canvas, cell.right - 1 - float(fadeWidth), cell.top + 1, band);
    if (left) {
        std::swap(band.start, band.end);
        paintGradientBand(canvas, cell.left, cell.top + 1, band);
    }
}

/** A cubic Bézier curve: its ends and its control points. */
struct Cubic {
    glimra::gfx::PointF from, control1, control2, to;
};

glimra::gfx::PointF between(glimra::gfx::PointF a, glimra::gfx::PointF b, float t)
{
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
}

/** The part of `curve` from its parameter `t` on (de Casteljau's construction). */
Cubic after(const Cubic& curve, float t)
{
    const auto a = between(curve.from, curve.control1, t), b = between(curve.control1, curve.control2, t),
               c = between(curve.control2, curve.to, t);
    const auto d = between(a, b, t), e = between(b, c, t);
    return { between(d, e, t), e, c, curve.to };
}

/** The part of `curve` up to its parameter `t`. */
Cubic before(const Cubic& curve, float t)
{
    const auto a = between(curve.from, curve.control1, t), b = between(curve.control1, curve.control2, t),
               c = between(curve.control2, curve.to, t);
    const auto d = between(a, b, t), e = between(b, c, t);
    return { curve.from, a, d, between(d, e, t) };
}

/**
 * The part of the edge from (x1, y1) to (x2, y2) whose x lies within
 * [left, right]. An edge leaves and meets its lanes upright (its control
 * points lie level with its middle), so its x is x1 + (x2 - x1) s(t) with
 * s(t) = 3t² - 2t³, which only grows: the part is one piece, between the
 * parameters where s reaches the bounds, and it traces the very points of the
 * whole. A merge across hundreds of lanes is then stroked across the cell
 * only, not across thousands of pixels the clip throws away.
 */
Cubic edgeCurveWithin(float x1, float y1, float x2, float y2, float left, float right)
{
    const float ym = (y1 + y2) / 2;
    Cubic curve { { x1, y1 }, { x1, ym }, { x2, ym }, { x2, y2 } };
    const auto parameterAt = [&](float x) {
        const float s = std::clamp((x - x1) / (x2 - x1), 0.0f, 1.0f);
        return 0.5f - std::sin(std::asin(1 - 2 * s) / 3); // the inverse of s(t) on [0, 1]
    };
    float first = parameterAt(x1 < x2 ? left : right), last = parameterAt(x1 < x2 ? right : left);
    if (first <= 0 && last >= 1)
        return curve;
    if (last < 1)
        curve = before(curve, last);
    if (first > 0)
        curve = after(curve, first / last);
    return curve;
}

void paintGraphCell(Canvas& canvas, const RectF& cell, float centreY, const CommitRow& commit, const Palette& palette,
    float panOffset)
{
    const float base = cell.left + panOffset;
    const auto laneX = [base](std::int32_t lane) { return base + graphLaneCentre(lane); };
    const float nodeX = laneX(commit.nodeLane);

    paintGraphBackground(canvas, cell, palette);

    thread_local StraightSegments straight;
    thread_local glimra::gfx::Path path;
    for (const GraphEdge& edge : commit.edges) {
        const float x1 = edge.upperLane ? laneX(*edge.upperLane) : nodeX;
        const float y1 = edge.upperLane ? cell.top : centreY;
        const float x2 = edge.lowerLane ? laneX(*edge.lowerLane) : nodeX;
        const float y2 = edge.lowerLane ? cell.bottom : centreY;
        if (std::min(x1, x2) > cell.right || std::max(x1, x2) < cell.left)
            continue;
        const std::uint32_t colour = laneColor(palette, edge.colour);
        if (std::fabs(x1 - x2) < 0.5f) {
            // The node's lane may hold several segments (a parent named twice draws twice): those go one by one.
            if (std::fabs(x1 - nodeX) < 0.5f)
                canvas.drawLine(x1, y1, x2, y2, edgePaint(colour));
            else
                straight.add(colour, x1, y1, x2, y2);
            continue;
        }
        straight.flush(canvas); // the curve lies on top of the lanes before it, beneath those after
        // Beyond the cell by more than the stroke's reach, nothing of it shows.
        constexpr float strokeReach = 4;
        const Cubic shown = edgeCurveWithin(x1, y1, x2, y2, cell.left - strokeReach, cell.right + strokeReach);
        path.reset();
        path.moveTo(shown.from.x, shown.from.y)
            .cubicTo(shown.control1.x, shown.control1.y, shown.control2.x, shown.control2.y, shown.to.x, shown.to.y);
        canvas.drawPath(path, edgePaint(colour));
    }
    straight.flush(canvas);

    const MarkLook look = nodeLook(palette, laneColor(palette, commit.colour), commit.isMerge);
    drawMark(canvas, nodeX, centreY, look, [&look](Canvas& target, float x, float y) { drawNode(target, x, y, look); });

    const float graphRight = base + float(graphContentWidth(commit.laneCount)) - graphMargin;
    paintGraphClipFade(canvas, cell, palette, panOffset < 0, graphRight > cell.right - 1);
}

const ScaledFont& refBadgeFont() { return cachedFont(false, 500, 10.5f); }
constexpr float refBadgePadding = 6; // either side of its text
constexpr float refBadgeGap = 4;

/**
 * A badge from `x`, ending by `right`: the last the cell shows elides its
 * name to fit (a right-to-left name, which the cell's edge would cut at its
 * first letter, keeps its beginning).
 */
void paintRefBadge(Canvas& canvas, float x, float right, float centreY, std::string_view text,
    std::uint32_t background, std::uint32_t textColour)
{
    const ScaledFont& font = refBadgeFont();
    const float room = std::max(right - x - 2 * refBadgePadding, 1.0f); // a limit: 0 would be none
    const std::string shown = elideText(text, font, room);
    const float width = CellTextCache::forThisThread().width(shown, font);
    Paint fill(background);
    fill.setAntiAlias(true);
    canvas.drawRoundRect({ x, centreY - 8, x + width + 2 * refBadgePadding, centreY + 8 }, 4, 4, fill);
    drawElidedText(canvas, x + refBadgePadding, centeredBaseline(font, centreY), shown, font, textColour, 0);
}

const ScaledFont& shortIdFont() { return cachedFont(true, 400, 11); }
/** Where the first ref badge of a message cell starts, from the cell's left: after the short id. */
float firstRefBadgeLeft(std::string_view shortId) { return 8 + CellTextCache::forThisThread().width(shortId, shortIdFont()) + 4; }

enum class RefBadgeKind { head, branch, remote, tag };

/**
 * `each(text, kind, left)` for the ref badges of a message cell `cellWidth`
 * wide, the first at `left` from the cell's left: "HEAD" where `isHead`,
 * then the branches, remote-tracking branches and tags, as far as the cell
 * shows them. The painter and the warm-up of their glyphs lay them out alike.
 */
template<typename Each>
void forEachRefBadge(float left, float cellWidth, bool isHead, std::span<const std::string> branches,
    std::span<const std::string> remotes, std::span<const std::string> tags, Each each)
{
    float x = left;
    auto badge = [&](std::string_view text, RefBadgeKind kind) {
        each(text, kind, x);
        x += CellTextCache::forThisThread().width(text, refBadgeFont()) + 2 * refBadgePadding + refBadgeGap;
    };
    if (isHead)
        badge("HEAD", RefBadgeKind::head);
    const std::pair<std::span<const std::string>, RefBadgeKind> lists[] = {
        { branches, RefBadgeKind::branch }, { remotes, RefBadgeKind::remote }, { tags, RefBadgeKind::tag } };
    for (const auto& [names, kind] : lists) {
        for (const std::string& name : names) {
            if (x > cellWidth) // the cell shows no more
                return;
            badge(name, kind);
        }
    }
}

// Where the message and author cells draw their text, from the cell's left.
constexpr float subjectLeft = 8;
constexpr float discCentre = 19;
constexpr float authorLeft = 36;

const ScaledFont& subjectFontOf(bool isCurrentRow) { return cachedFont(false, isCurrentRow ? 700 : 400, 13); }
const ScaledFont& initialsFont() { return cachedFont(false, 700, 8); }
const ScaledFont& authorFont() { return cachedFont(false, 400, 12); }

enum class CellTextPlace { subject, initials, author };

/** `each(text, font, place)` for each text the message and author cells of a commit draw but its badges; none empty. */
template<typename Each>
void forEachCellText(std::string_view subject, std::string_view author, bool isCurrentRow, Each each)
{
    if (!subject.empty())
        each(subject, subjectFontOf(isCurrentRow), CellTextPlace::subject);
    if (const std::string initials = authorInitials(author); !initials.empty())
        each(std::string_view(initials), initialsFont(), CellTextPlace::initials);
    if (!author.empty())
        each(author, authorFont(), CellTextPlace::author);
}

void paintMessageCell(Canvas& canvas, const RectF& cell, const CommitRow& commit, const Palette& palette,
    bool isCurrentRow, bool isHead)
{
    const float height = cell.bottom - cell.top;
    const float subjectY = cell.top + 0.33f * height;
    const float idY = cell.top + 0.7f * height;
    const ScaledFont& subjectFont = subjectFontOf(isCurrentRow);
    drawElidedText(canvas, cell.left + subjectLeft, centeredBaseline(subjectFont, subjectY), commit.subject, subjectFont,
        palette[11], (cell.right - 8) - (cell.left + subjectLeft));

    const ScaledFont& idFont = shortIdFont();
    const std::string_view shortId(commit.id.data(), 7);
    drawElidedText(canvas, cell.left + 8, centeredBaseline(idFont, idY), shortId, idFont, palette[13], 0);

    forEachRefBadge(firstRefBadgeLeft(shortId), cell.right - cell.left, isHead, commit.branches, commit.remotes,
        commit.tags, [&](std::string_view text, RefBadgeKind kind, float left) {
            switch (kind) {
            case RefBadgeKind::head:
                paintRefBadge(canvas, cell.left + left, cell.right, idY, text, withAlpha(palette[18], 50), palette[18]);
                break;
            case RefBadgeKind::branch:
                paintRefBadge(canvas, cell.left + left, cell.right, idY, text, withAlpha(palette[15], 40), palette[15]);
                break;
            case RefBadgeKind::remote:
                paintRefBadge(canvas, cell.left + left, cell.right, idY, text, palette[5], palette[13]);
                break;
            case RefBadgeKind::tag:
                paintRefBadge(canvas, cell.left + left, cell.right, idY, text, withAlpha(palette[19], 45), palette[19]);
                break;
            }
        });
}

void paintAuthorCell(Canvas& canvas, const RectF& cell, float centreY, const CommitRow& commit, const Palette& palette)
{
    const std::uint32_t discColour = authorColor(palette, commit.author);
    const MarkLook look = discLook(discColour);
    drawMark(canvas, cell.left + discCentre, centreY, look, [&look](Canvas& target, float x, float y) { drawDisc(target, x, y, look); });
    const ScaledFont& initials = initialsFont();
    const float initialsWidth = CellTextCache::forThisThread().width(commit.initials, initials);
    drawElidedText(canvas, cell.left + discCentre - initialsWidth / 2, centeredBaseline(initials, centreY), commit.initials,
        initials, 0xFFFFFFFF, 0);
    const ScaledFont& nameFont = authorFont();
    drawElidedText(canvas, cell.left + authorLeft, centeredBaseline(nameFont, centreY), commit.author, nameFont, palette[12],
        cell.right - (cell.left + authorLeft) - 6);
}

void paintDateCell(Canvas& canvas, const RectF& cell, float centreY, const CommitRow& commit, std::uint32_t colour)
{
    const ScaledFont& font = cachedFont(false, 400, 12);
    drawElidedText(canvas, cell.left + 8, centeredBaseline(font, centreY), commit.date, font, colour,
        (cell.right - cell.left) - 16);
}

} // namespace

std::uint32_t darkenColor(std::uint32_t colour, float fraction)
{
    const auto channel = [&](int shift) {
        const float value = float((colour >> shift) & 0xFF) * (1.0f - fraction);
        return std::uint32_t(std::clamp(value, 0.0f, 255.0f)) << shift;
    };
    return (colour & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

std::uint32_t lightenColor(std::uint32_t colour)
{
    const auto channel = [&](int shift) {
        const float value = float((colour >> shift) & 0xFF);
        return std::uint32_t(value + (255.0f - value) * 0.65f) << shift;
    };
    return (colour & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

std::uint32_t laneColor(const Palette& palette, std::int32_t index) { return palette[34 + (std::uint32_t(index) & 7u)]; }

std::uint32_t authorColor(const Palette& palette, std::string_view author)
{
    if (author.empty())
        return laneColor(palette, 3);
    std::uint32_t hash = 0x739D0383u;
    for (unsigned char byte : author)
        hash = (hash ^ byte) * 0x1B3u;
    return laneColor(palette, std::int32_t(hash & 3u));
}

namespace {

/**
 * The longest prefix of whole clusters of `text` that, followed by "…",
 * fits `maxWidth`: the cut is placed by the widths of the clusters of one
 * layout of the text, where measuring each prefix tried laid a dozen out.
 */
std::string cutToWidth(std::string_view text, const ScaledFont& font, float maxWidth)
{
    const glimra::ui::ClusterPrefixes prefixes(glimra::ui::TextMeasurer(font).layout(text));
    const float available = std::max(0.0f, maxWidth - measureTextCached(font, ellipsis));
    std::size_t kept = prefixes.fittingEnd(0, available);
    const auto shownWith = [&](std::size_t clusters) {
        return std::string(text.substr(0, prefixes.offset(clusters))) + std::string(ellipsis);
    };
    // Shaping may join the ellipsis to the letters before it, and widen them:
    // what shows is measured whole, and cut shorter while it is too wide. It
    // is measured by the layout it is drawn with.
    std::string shown = shownWith(kept);
    while (kept > 0 && CellTextCache::forThisThread().width(shown, font) > maxWidth)
        shown = shownWith(--kept);
    return shown;
}

} // namespace

std::string elideText(std::string_view text, const ScaledFont& font, float maxWidth)
{
    // A text drawn whole is measured as it is drawn, by one layout.
    CellTextCache& cache = CellTextCache::forThisThread();
    if (maxWidth <= 0 || cache.width(text, font) <= maxWidth)
        return std::string(text);
    return cache.fitted(text, font, maxWidth, [&] { return cutToWidth(text, font, maxWidth); });
}

std::string drawElidedText(Canvas& canvas, float x, float baseline, std::string_view text, const ScaledFont& font,
    std::uint32_t colour, float maxWidth)
{
    if (text.empty())
        return {};
    std::string shown = elideText(text, font, maxWidth);
    Paint paint(colour);
    paint.setAntiAlias(true);
    canvas.drawTextBlob(CellTextCache::forThisThread().blob(shown, font), x, baseline, paint);
    return shown;
}

void paintCommitCell(Canvas& canvas, const glimra::ui::Rect& cell, std::size_t column, const CommitRow& commit,
    const CommitCellContext& context)
{
    const Palette palette = currentPalette();
    const RectF area { float(cell.left), float(cell.top), float(cell.right), float(cell.bottom) };
    canvas.save();
    canvas.clipRect(area, false);
    const float centreY = area.top + 0.5f * (area.bottom - area.top);
    switch (column) {
    case 0:
        paintGraphCell(canvas, area, centreY, commit, palette, float(context.graphPanOffset));
        break;
    case 1: {
        const bool isHead = context.headHash.size() == 40
            && std::string_view(commit.id.data(), commit.id.size()) == context.headHash;
        paintMessageCell(canvas, area, commit, palette, context.isCurrentRow, isHead);
        break;
    }
    case 2:
        paintAuthorCell(canvas, area, centreY, commit, palette);
        break;
    case 3:
        paintDateCell(canvas, area, centreY, commit, palette[12]);
        break;
    default:
        break;
    }
    canvas.restore();
}

void paintPlaceholderRow(Canvas& canvas, int height)
{
    const ScaledFont& font = cachedFont(false, 400, 12);
    const std::uint32_t colour = withAlpha(currentPalette()[13], std::uint32_t(0.35f * 255));
    drawElidedText(canvas, 12, centeredBaseline(font, float(height) / 2), ellipsis, font, colour, 0);
}

std::vector<ScaledFont> commitCellFonts()
{
    return { cachedFont(false, 400, 13), cachedFont(false, 700, 13), cachedFont(true, 400, 11),
        cachedFont(false, 500, 10.5f), cachedFont(false, 700, 8), cachedFont(false, 400, 12) };
}

void forEachCommitCellText(std::string_view subject, std::string_view author, bool isCurrentRow,
    const std::function<void(std::string_view, const ScaledFont&)>& each)
{
    forEachCellText(subject, author, isCurrentRow, [&](std::string_view text, const ScaledFont& font, CellTextPlace) {
        each(text, font);
    });
}

void forEachCommitCellTextRun(std::string_view subject, std::string_view author, bool isCurrentRow,
    const std::function<void(const glimra::gfx::TextBlob::Run&, float)>& each)
{
    // Laid out as the painter lays them out, and kept by the same cache: an
    // elided text draws its prefix where the whole text has it.
    forEachCellText(subject, author, isCurrentRow, [&](std::string_view text, const ScaledFont& font, CellTextPlace place) {
        const glimra::ui::ShapedText laidOut = CellTextCache::forThisThread().shaped(text, font);
        const float x = place == CellTextPlace::subject ? subjectLeft
            : place == CellTextPlace::initials          ? discCentre - laidOut.width / 2
                                                        : authorLeft;
        for (const glimra::gfx::TextBlob::Run& run : laidOut.blob.runs())
            each(run, x);
    });
}

void forEachRefBadgeTextRun(float cellWidth, bool isHead, std::span<const std::string> branches,
    std::span<const std::string> remotes, std::span<const std::string> tags,
    const std::function<void(const glimra::gfx::TextBlob::Run&, float)>& each)
{
    // The short id's face is monospace: every id is as wide.
    forEachRefBadge(firstRefBadgeLeft("0000000"), cellWidth, isHead, branches, remotes, tags,
        [&](std::string_view text, RefBadgeKind, float left) {
            for (const glimra::gfx::TextBlob::Run& run : CellTextCache::forThisThread().blob(text, refBadgeFont()).runs())
                each(run, left + refBadgePadding);
        });
}

void forEachRefBadgeText(float cellWidth, bool isHead, std::span<const std::string> branches,
    std::span<const std::string> remotes, std::span<const std::string> tags,
    const std::function<void(std::string_view, const ScaledFont&)>& each)
{
    // Every badge is at least its padding and its gap wide: the cell shows no more of them.
    std::size_t shown = std::size_t(std::max(0.0f, cellWidth) / (2 * refBadgePadding + refBadgeGap)) + 1;
    if (isHead)
        each("HEAD", refBadgeFont());
    for (const std::span<const std::string> names : { branches, remotes, tags }) {
        for (const std::string& name : names) {
            if (shown-- == 0)
                return;
            each(name, refBadgeFont());
        }
    }
}

struct CommitMarkPictures {
    MarkPictures pictures;
};

namespace {

/** `each(look, isDisc)` for the marks a first screen of rows draws: nodes of the first lanes, discs of the author colours. */
template<typename Each>
void forEachFirstCommitMark(const Palette& palette, Each each)
{
    for (std::int32_t lane = 0; lane < 8; ++lane) {
        const std::uint32_t colour = laneColor(palette, lane);
        for (const bool merge : { false, true })
            each(nodeLook(palette, colour, merge), false);
        if (lane < 4) // the author colours
            each(discLook(colour), true);
    }
}

} // namespace

std::shared_ptr<CommitMarkPictures> renderCommitMarks(const Palette& palette)
{
    auto made = std::make_shared<CommitMarkPictures>();
    // Rows lie on whole pixels: their marks are centred on them.
    forEachFirstCommitMark(palette, [&made](const MarkLook& look, bool isDisc) {
        made->pictures.emplace(look, markPicture(look, [&look, isDisc](Canvas& target, float x, float y) {
            if (isDisc)
                drawDisc(target, x, y, look);
            else
                drawNode(target, x, y, look);
        }));
    });
    return made;
}

bool keepsCommitMarks(const Palette& palette)
{
    const MarkPictures& pictures = markPictures();
    bool all = true;
    forEachFirstCommitMark(palette, [&](const MarkLook& look, bool) { all = all && pictures.contains(look); });
    return all;
}

void adoptCommitMarks(CommitMarkPictures& made)
{
    MarkPictures& pictures = markPictures();
    if (pictures.size() + made.pictures.size() > 256)
        pictures.clear(); // as drawing does: never grows without bound
    pictures.merge(made.pictures);
    made.pictures.clear();
}

std::size_t keptCommitMarks() { return markPictures().size(); }

} // namespace vantor::desktop
