/*
 * Turns pointer positions into enter, move, leave and drop callbacks on the window under the
 * pointer, which m_over remembers between calls. A drop first goes through pointerMoved, then
 * hands the payload to that window. m_finished is set before the closing callback, so calls made
 * from inside it return at once. Windows are held by raw pointer or reference, so forgetWindow has
 * to be told before one is destroyed.
 */
#include "glimra/ui/dragSession.h"

#include "glimra/ui/windowImpl.h"

#include <algorithm>

namespace glimra::ui {

// The types are read from m_payload, not from the moved-from parameter; this relies on m_payload
// being declared before m_types.
DragSession::DragSession(Window::Impl& source, std::vector<Window::Impl*> windows, DataTransfer payload,
    DropAction allowed, std::optional<DragImage> image)
    : m_source(source)
    , m_windows(std::move(windows))
    , m_payload(std::move(payload))
    , m_types(m_payload.formats())
    , m_allowed(allowed)
    , m_image(std::move(image))
{
    // An image without pixels counts as none, so imagePosition then uses a zero hotspot.
    if (m_image && (m_image->bitmap.width() <= 0 || m_image->bitmap.height() <= 0))
        m_image.reset();
}

Window::Impl* DragSession::windowAt(Point screenPoint) const
{
    // The source first: it is where the pointer usually is and it stays on top while dragging.
    if (m_source.isShown() && m_source.rect().contains(screenPoint))
        return &m_source;
    // Walked backwards because the topmost window is last.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if ((*it)->isShown() && (*it)->rect().contains(screenPoint))
            return *it;
    }
    return nullptr;
}

Point DragSession::imagePosition() const
{
    // Pointer {500, 400}, source corner {100, 100} and hotspot {10, 5} give {390, 295}.
    return m_pointer - m_source.rect().topLeft() - (m_image ? m_image->hotspot : Point {});
}

void DragSession::pointerMoved(Point screenPoint)
{
    if (m_finished)
        return;
    m_pointer = screenPoint;
    Window::Impl* over = windowAt(screenPoint);
    if (over != m_over) {
        // Cleared before the callback, so that a cancel from inside it does not send a second
        // dragLeft.
        if (Window::Impl* left = std::exchange(m_over, nullptr)) {
            left->callbacks().dragLeft();
            // A slot may have closed windows, the source included.
            if (m_finished)
                return;
            // Looked up again, since the window found earlier may have been forgotten during the
            // callback.
            over = windowAt(screenPoint);
        }
        // Set before dragEntered, so that forgetWindow called from inside it can clear it again.
        m_over = over;
        if (over)
            over->callbacks().dragEntered(screenPoint - over->rect().topLeft(), m_types, m_allowed);
        return;
    }
    if (over)
        over->callbacks().dragMoved(screenPoint - over->rect().topLeft(), m_types, m_allowed);
}

void DragSession::drop(Point screenPoint)
{
    if (m_finished)
        return;
    // Brings m_over up to the release point, so a new target sees the drag enter before the drop.
    pointerMoved(screenPoint);
    if (m_finished)
        return; // a slot closed the source window
    m_finished = true;
    // The payload can be moved out because m_finished admits no second drop. Without a target
    // m_dropped stays false.
    if (Window::Impl* target = std::exchange(m_over, nullptr))
        m_dropped = target->callbacks().dropped(screenPoint - target->rect().topLeft(), std::move(m_payload), m_allowed);
}

void DragSession::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    if (Window::Impl* left = std::exchange(m_over, nullptr))
        left->callbacks().dragLeft();
}

void DragSession::forgetWindow(const Window::Impl* window)
{
    std::erase(m_windows, window);
    // Done before cancel, so that a source that is itself under the pointer gets no dragLeft once
    // it is gone.
    if (m_over == window)
        m_over = nullptr;
    if (&m_source == window)
        cancel(); // nothing left to drag from; the window under the pointer sees the drag leave
}

void blendDragImage(gfx::Bitmap& target, const gfx::Bitmap& image, Point topLeft, const Rect& clip)
{
    // Cut to the image, the target and the clip, which keeps both pixel pointers inside their
    // bitmaps.
    const Rect into = Rect::fromPointSize(topLeft, { image.width(), image.height() })
                          .intersected({ 0, 0, target.width(), target.height() })
                          .intersected(clip);
    if (into.isEmpty())
        return;
    std::uint8_t* dst = target.pixels();
    const std::uint8_t* src = image.pixels();
    for (std::int32_t y = into.top; y < into.bottom; ++y) {
        auto* d = dst + static_cast<std::ptrdiff_t>(y) * target.stride() + into.left * 4;
        // With topLeft.x at -10, into.left is 0 and reading starts at image column 10.
        const auto* s = src + static_cast<std::ptrdiff_t>(y - topLeft.y) * image.stride() + (into.left - topLeft.x) * 4;
        for (std::int32_t x = into.left; x < into.right; ++x, d += 4, s += 4) {
            // Premultiplied source scaled to 75 %, then source-over.
            const unsigned alpha = s[3] * 3u / 4u;
            for (int c = 0; c < 4; ++c) {
                const unsigned scaled = s[c] * 3u / 4u;
                // An opaque pixel has alpha 191; its channel 200 over 100 gives 150 + 100 * 64 /
                // 255 = 175. The sum fits a byte as long as no source channel exceeds its alpha,
                // as premultiplied pixels guarantee.
                d[c] = static_cast<std::uint8_t>(scaled + d[c] * (255u - alpha) / 255u);
            }
        }
    }
}

} // namespace glimra::ui
