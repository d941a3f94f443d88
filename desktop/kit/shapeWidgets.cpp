/*
 * Paints simple shapes from the colours stored at construction and the widget's current size, and
 * measures text through a cache. Avatar ties the two together: each paint asks measureTextCached
 * for the width it needs to centre its text. The cache is one map per thread, so it takes no lock,
 * and a width measured on one thread is not seen by another.
 */
#include "desktop/kit/shapeWidgets.h"

#include "desktop/kit/paints.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/fallbackText.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textPainter.h"

#include <unordered_map>

namespace vantor::desktop {

using namespace glimra;

namespace {

// Identifies one measured width. The text is an owned copy, since the entry outlives the
// string_view the caller passed.
struct WidthKey {
    std::uint32_t typeface;
    float size;
    std::string text;
    bool operator==(const WidthKey& other) const
    {
        return typeface == other.typeface && size == other.size && text == other.text; // -0 == +0
    }
};

struct WidthKeyHash {
    std::size_t operator()(const WidthKey& key) const
    {
        const float size = key.size == 0 ? 0.0f : key.size; // one hash for -0 and +0
        std::size_t hash = std::hash<std::string>()(key.text);
        // Each part is mixed with shifted copies of the hash so far, so equal part hashes do not
        // simply cancel out as they would under a plain xor.
        hash ^= std::hash<std::uint32_t>()(key.typeface) + 0x9E3779B9 + (hash << 6) + (hash >> 2);
        hash ^= std::hash<float>()(size) + 0x9E3779B9 + (hash << 6) + (hash >> 2);
        return hash;
    }
};

// The size is tested before an insertion, so the map can reach 4096 entries; the next call then
// empties it, even if its own key was present.
constexpr std::size_t widthCacheLimit = 4095;

std::unordered_map<WidthKey, float, WidthKeyHash>& widthCache()
{
    // Made on a thread's first call and destroyed with that thread, so the returned reference must
    // not be handed to another thread.
    thread_local std::unordered_map<WidthKey, float, WidthKeyHash> cache = [] {
        std::unordered_map<WidthKey, float, WidthKeyHash> made(8);
        made.max_load_factor(1);
        return made;
    }();
    return cache;
}

} // namespace

SvgWidget::SvgWidget(ui::Image image, ui::Size size, std::uint32_t tint)
    : m_image(std::move(image))
    , m_size(size)
    , m_tint(tint)
{
}

SvgWidget::~SvgWidget() = default;

void SvgWidget::paint(gfx::Canvas* canvas, const ui::Rect& dirty)
{
    // A tint of alpha 0 draws nothing (the canvas reads alpha 0 as no tint at all).
    if (!m_image.isValid() || gfx::alphaOf(m_tint) == 0)
        return;
    // The picture is drawn into a layer of its own, and the tint takes effect when restore puts
    // that layer on the canvas. The two calls must stay paired, or later drawing would land in the
    // layer.
    gfx::Paint tint;
    tint.setTint(m_tint);
    canvas->saveLayer(nullptr, &tint);
    m_image.draw(canvas, localRect());
    canvas->restore();
}

Panel::Panel(std::uint32_t fill, std::uint32_t borderColor, int borderSides)
    : m_fill(fill)
    , m_borderColor(borderColor)
    , m_borderSides(borderSides)
{
    // Only a fill of full alpha hides what lies behind the panel: 0xFF202020 shifted by 24 gives
    // 0xff, while 0x80202020 gives 0x80 and leaves the panel non-opaque.
    setOpaque(fill >> 24 == 0xff); // paint fills the whole panel
}

Panel::~Panel() = default;

void Panel::paint(gfx::Canvas* canvas, const ui::Rect& dirty)
{
    const float w = float(width());
    const float h = float(height());
    canvas->drawRect({ 0, 0, w, h }, gfx::Paint(m_fill));
    if (m_borderColor == 0 || m_borderSides == 0)
        return;
    gfx::Paint line(m_borderColor);
    line.setStyle(gfx::PaintStyle::Stroke);
    line.setStrokeWidth(1);
    // The sides are bits, so 5 draws top and bottom. Each line is centred half a pixel inside its
    // edge to fill one pixel row: at a height of 40 the bottom line lies at 39.5 and covers 39 to
    // 40.
    if (m_borderSides & Top)
        canvas->drawLine(0, 0.5f, w, 0.5f, line);
    if (m_borderSides & Bottom)
        canvas->drawLine(0, h - 0.5f, w, h - 0.5f, line);
    if (m_borderSides & Left)
        canvas->drawLine(0.5f, 0, 0.5f, h, line);
    if (m_borderSides & Right)
        canvas->drawLine(w - 0.5f, 0, w - 0.5f, h, line);
}

RoundPanel::RoundPanel(std::uint32_t fill, std::uint32_t borderColor, float radius, float borderWidth)
    : m_fill(fill)
    , m_borderColor(borderColor)
    , m_radius(radius)
    , m_borderWidth(borderWidth)
{
}

RoundPanel::~RoundPanel() = default;

void RoundPanel::paint(gfx::Canvas* canvas, const ui::Rect& dirty)
{
    const float w = float(width());
    const float h = float(height());
    if (m_radius > 0)
        canvas->drawRoundRect({ 0, 0, w, h }, m_radius, m_radius, antiAliasedPaint(m_fill));
    else
        canvas->drawRect({ 0, 0, w, h }, antiAliasedPaint(m_fill));
    if (m_borderColor == 0 || m_borderWidth <= 0)
        return;
    gfx::Paint border = antiAliasedPaint(m_borderColor);
    border.setStyle(gfx::PaintStyle::Stroke);
    border.setStrokeWidth(m_borderWidth);
    // A stroke spreads evenly to both sides of its path, so moving the path in by half the width
    // keeps the border inside the widget: a width of 2 gives an inset of 1 and covers 0 to 2.
    const float inset = m_borderWidth / 2;
    const gfx::RectF rect { inset, inset, w - inset, h - inset };
    if (m_radius > 0)
        canvas->drawRoundRect(rect, m_radius, m_radius, border);
    else
        canvas->drawRect(rect, border);
}

Dot::Dot(std::uint32_t color, int diameter)
    : m_color(color)
    , m_diameter(diameter)
{
    setPreferredSize({ diameter, diameter });
}

Dot::~Dot() = default;

void Dot::paint(gfx::Canvas* canvas, const ui::Rect& dirty)
{
    // Centred in the actual size, but the radius comes from the diameter given at construction, so
    // a larger widget does not enlarge the dot.
    canvas->drawCircle(width() / 2.0f, height() / 2.0f, m_diameter / 2.0f, antiAliasedPaint(m_color));
}

Avatar::Avatar(std::string text, std::uint32_t color, int diameter)
    : m_text(std::move(text))
    , m_color(color)
    , m_diameter(diameter)
{
    setPreferredSize({ diameter, diameter });
}

Avatar::~Avatar() = default;

void Avatar::paint(gfx::Canvas* canvas, const ui::Rect& dirty)
{
    const float cx = width() / 2.0f;
    const float cy = height() / 2.0f;
    canvas->drawCircle(cx, cy, m_diameter / 2.0f, antiAliasedPaint(m_color));
    if (m_text.empty())
        return;
    const ui::Font font("", 700, 0, 0.42f * float(m_diameter));
    const float textWidth = measureTextCached(font.toScaledFont(), m_text);
    const gfx::FontMetrics metrics = ui::fontMetrics(font);
    // The y is the baseline, and ascent counts as negative. With an ascent of -16 and a descent of
    // 4 it lies 6 below the centre, so the text reaches from 10 above to 10 below.
    ui::drawText(canvas, m_text, font, cx - textWidth / 2, cy - (metrics.ascent + metrics.descent) / 2, 0xFFFFFFFF);
}

float measureTextCached(const gfx::ScaledFont& font, std::string_view text)
{
    auto& cache = widthCache();
    // Emptied as a whole, without tracking which entries are in use; dropped widths are just
    // measured again. Widths are returned by value, so clearing invalidates nothing a caller
    // holds.
    if (cache.size() > widthCacheLimit)
        cache.clear();
    WidthKey key { font.typeface().uniqueId(), font.size(), std::string(text) };
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    const float width = ui::advanceWithFallback(text, font);
    cache.emplace(std::move(key), width);
    return width;
}

std::size_t measureTextCacheSize() { return widthCache().size(); }

} // namespace vantor::desktop
