/*
 * Draws a ring with a turning arc, as a live widget or as a single image. The widget starts a
 * platform timer when it is built and stops it when it is destroyed; a tick advances m_angle and
 * asks for a repaint, which reads it. Both forms draw through drawActivitySpinner, so they look
 * alike.
 */
#include "desktop/kit/activitySpinner.h"

#include "desktop/kit/palette.h"
#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/widget.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra;

namespace {

// Looked up anew for every frame, so a changed palette shows with the next one.
std::uint32_t trackColor() { return gfx::withAlpha(currentPalette()[13], 0x3C); }

class ActivitySpinner : public ui::Widget {
public:
    explicit ActivitySpinner(int size)
        : m_size(size)
    {
        setPreferredSize({ size, size });
        if (auto* app = ui::Application::instance())
            app->platform().startAnimationTimer(key(), [this] { advance(); });
    }
    ~ActivitySpinner() override
    {
        if (auto* app = ui::Application::instance())
            app->platform().stopAnimationTimer(key());
    }

    // Preferred, minimum and maximum size agree, so that a layout neither stretches nor squeezes
    // the spinner.
    ui::Size preferredSize() const override { return { m_size, m_size }; }
    ui::Size minimumSize() const override { return { m_size, m_size }; }
    ui::Size maximumSize() const override { return { m_size, m_size }; }

protected:
    void paint(gfx::Canvas* canvas, const ui::Rect& dirty) override
    {
        drawActivitySpinner(*canvas, width() / 2.0f, height() / 2.0f, float(std::min(width(), height())), m_angle,
            trackColor(), currentPalette()[15]);
    }

private:
    // An address is unique among living spinners, so their timers do not collide. Start and stop
    // must use the same key, or the timer would go on calling advance on a destroyed widget.
    std::uint64_t key() const { return reinterpret_cast<std::uintptr_t>(this); }
    void advance()
    {
        m_angle = advanceSpinnerAngle(m_angle);
        update();
    }

    int m_size;
    float m_angle = 0;
};

} // namespace

float advanceSpinnerAngle(float angle)
{
    // 355 gives 360, which is kept; 360 gives 365 - 360 = 5.
    angle += 5;
    return angle > 360 ? angle - 360 : angle;
}

void drawActivitySpinner(gfx::Canvas& canvas, float centreX, float centreY, float size, float startAngle,
    std::uint32_t track, std::uint32_t arc)
{
    const float radius = size / 2;
    // The inset of 0.75 is half the stroke's width and keeps the stroke inside `size`: for size 16
    // centred on 8 the oval runs from 0.75 to 15.25 and the stroke covers 0 to 16.
    const gfx::RectF oval { centreX - radius + 0.75f, centreY - radius + 0.75f, centreX + radius - 0.75f,
        centreY + radius - 0.75f };
    gfx::Paint paint(track);
    paint.setAntiAlias(true);
    paint.setStyle(gfx::PaintStyle::Stroke);
    paint.setStrokeWidth(1.5f);
    canvas.drawArc(oval, 0, 360, false, paint);
    paint.setColor(arc);
    paint.setStrokeCap(gfx::StrokeCap::Round);
    canvas.drawArc(oval, startAngle, 90, false, paint);
}

ui::Image renderSpinnerImage(float startAngle, int size)
{
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(size, size);
    if (bitmap.isEmpty())
        return {};
    {
        // The inner scope ends the canvas before the bitmap's pixels are read.
        gfx::Canvas canvas(bitmap);
        canvas.clear(0x00000000);
        drawActivitySpinner(canvas, size / 2.0f, size / 2.0f, float(size), startAngle, trackColor(),
            currentPalette()[15]);
    }
    return ui::Image::fromRgba(bitmap.readRgba(), size, size);
}

std::unique_ptr<ui::Widget> makeActivitySpinner(int size) { return std::make_unique<ActivitySpinner>(size); }

} // namespace vantor::desktop
