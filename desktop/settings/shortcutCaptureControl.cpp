/*
 * Measures and draws one cell with three faces: a framed recording prompt, a plain unbound
 * caption, or a row of keycaps. computeSize and paint test the same conditions in the same order,
 * recording first and then an empty key list, so a change to one needs the matching change in the
 * other. Keycap sizes come from the KbdStyle in both, which keeps the measured width and the drawn
 * row in step. A mouse release just runs the callback given at construction; it changes nothing in
 * the cell itself.
 */
#include "desktop/settings/shortcutCaptureControl.h"

#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/rectF.h"
#include "glimra/ui/event.h"
#include "glimra/ui/kbdStyle.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

constexpr const char* recordingText = "Press keys\u2026";
constexpr const char* unboundText = "Unbound";
constexpr int keycapGap = 4;

Font captionFont() { return uiFont(500, 11); }

// The added 1 makes up for the cut to int, so a fractional advance never loses its last pixel:
// 41.3 gives 42.
int measureTextWidth(const std::string& text, const Font& font) { return int(textAdvance(text, font) + 1); }

} // namespace

ShortcutCaptureControl::ShortcutCaptureControl(std::vector<std::string> keys, bool recording,
    std::shared_ptr<KbdStyle> kbdStyle, const Palette& palette, std::function<void()> onClick)
    : m_keys(std::move(keys))
    , m_recording(recording)
    , m_kbdStyle(std::move(kbdStyle))
    , m_palette(palette)
{
    // computeSize reads the keys, the recording flag and the style, so this must follow their
    // initialisation.
    setPreferredSize(computeSize());
    // Any button counts: the release reaches the widget that took the press.
    mouseReleased.connect([onClick = std::move(onClick)](MouseButtonReleaseEvent&) {
        if (onClick)
            onClick();
    });
}

ShortcutCaptureControl::~ShortcutCaptureControl() = default;

Size ShortcutCaptureControl::preferredSize() const { return computeSize(); }

Size ShortcutCaptureControl::computeSize() const
{
    // Captions are drawn from x = 8, so the 20 leaves 12 to the right of the text.
    if (m_recording)
        return { measureTextWidth(recordingText, captionFont()) + 20, 26 };
    if (m_keys.empty())
        return { measureTextWidth(unboundText, captionFont()) + 8, 26 };
    int width = 0;
    int height = 26;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const Size cap = m_kbdStyle->sizeFor(m_keys[i]);
        // The gap counts between caps only: widths 20 and 30 give 20 + 4 + 30 = 54.
        width += cap.width + (i > 0 ? keycapGap : 0);
        height = std::max(height, cap.height);
    }
    return { width, height };
}

void ShortcutCaptureControl::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_recording) {
        drawCaption(canvas, recordingText, m_palette[15], m_palette[15]);
        return;
    }
    if (m_keys.empty()) {
        drawCaption(canvas, unboundText, m_palette[13], 0);
        return;
    }
    int x = 0;
    for (const std::string& key : m_keys) {
        const Size cap = m_kbdStyle->sizeFor(key);
        // Centres each cap by its own height: a cap of 20 in a cell of 26 starts at 3.
        const int top = (height() - cap.height) / 2;
        // The keycap's edge hangs below its rectangle: clip it to one row, as a keycap widget would be.
        canvas->save();
        canvas->clipRect(gfx::RectF { float(x), float(top), float(x + cap.width), float(top + cap.height + 1) });
        m_kbdStyle->paint(canvas, Rect { x, top, x + cap.width, top + cap.height }, key);
        canvas->restore();
        x += cap.width + keycapGap;
    }
}

void ShortcutCaptureControl::drawCaption(gfx::Canvas* canvas, const std::string& text, std::uint32_t textColor,
    std::uint32_t borderColor) const
{
    if (borderColor != 0) {
        gfx::Paint frame(borderColor);
        frame.setAntiAlias(true);
        frame.setStyle(gfx::PaintStyle::Stroke);
        frame.setStrokeWidth(1);
        // The half-pixel inset puts the one-pixel stroke inside the widget, on whole pixels,
        // instead of half outside its edge.
        canvas->drawRoundRect(gfx::RectF { 0.5f, 0.5f, width() - 0.5f, height() - 0.5f }, 6, 6, frame);
    }
    const Font font = captionFont();
    const gfx::FontMetrics metrics = fontMetrics(font);
    drawText(canvas, text, font, 8, height() / 2.0f - (metrics.ascent + metrics.descent) / 2, textColor);
}

} // namespace vantor::desktop
