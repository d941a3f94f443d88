/*
 * Paints the toolbar's background and bottom line, and tells the widget system whether that
 * background is opaque.
 */
#include "desktop/mainWindow/toolbarPanel.h"

#include "desktop/kit/palette.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"

namespace vantor::desktop {

ToolbarPanel::ToolbarPanel()
{
    // Sets the opacity for the starting theme; the qualified name makes plain that no override in
    // a derived class runs from a constructor.
    ToolbarPanel::themeChanged();
}

ToolbarPanel::~ToolbarPanel() = default;

void ToolbarPanel::themeChanged()
{
    setOpaque(currentPalette()[3] >> 24 == 0xff); // paint fills the whole toolbar with that colour
}

void ToolbarPanel::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect&)
{
    const Palette& palette = currentPalette();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    glimra::gfx::Paint fill;
    fill.setColor(palette[3]);
    canvas->drawRect({ 0, 0, w, h }, fill);
    glimra::gfx::Paint line;
    line.setStyle(glimra::gfx::PaintStyle::Stroke);
    line.setStrokeWidth(1);
    line.setColor(palette[9]);
    // Half a pixel up, the stroke fills exactly the last pixel row.
    canvas->drawLine(0, h - 0.5f, w, h - 0.5f, line);
}

} // namespace vantor::desktop
