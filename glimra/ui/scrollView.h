#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/control.h"

#include <memory>
#include <optional>

namespace glimra::ui {

class ScrollViewStyle;

/**
 * Shows one content widget through a viewport, with scroll bars drawn over
 * its right and bottom edges. Scrolling never moves the content inside the
 * view: the content keeps its geometry (normally {0, 0, full size}) and only
 * its window position follows the offsets, so content coordinates stay fixed
 * (row i of a list is always at y = i × row height).
 *
 * The content is owned here but is not in the children list: painting, hit
 * testing and focus reach it through the overridden operations.
 *
 * Input: wheel (a step per notch), arrow keys, Home/End, PageUp/PageDown,
 * dragged thumbs and clicks on the tracks. A wheel step the view cannot take
 * (it is at its limit) is left unaccepted, so it travels to the enclosing
 * widgets. Invariant after every operation but a resize:
 * 0 ≤ scrollX ≤ maxScrollX and 0 ≤ scrollY ≤ maxScrollY.
 */
class ScrollView : public Control {
public:
    static constexpr int defaultScrollStep = 40;

    ScrollView();
    explicit ScrollView(const Rect& geometry);
    /** A negative width or height extends left or up. */
    ScrollView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~ScrollView() override;

    // [SECTION] Content

    /** Replaces (and deletes) the content; the offsets stay as far as the new content allows. */
    void setContent(std::unique_ptr<Widget> content);
    Widget* content() const { return m_content.get(); }
    /** Overrides the extent used for the limits (the virtual table sets its full height here). */
    void setContentSize(std::optional<Size> size);
    /** The override, else the content's right and bottom edges. */
    Size contentSize() const;

    // [SECTION] Geometry (own coordinates)

    Rect viewportRect() const;
    int maxScrollX() const;
    int maxScrollY() const;
    bool needsVerticalScrollbar() const;
    bool needsHorizontalScrollbar() const;
    Rect verticalScrollbarRect() const;
    Rect horizontalScrollbarRect() const;
    float verticalThumbLength() const;
    float verticalThumbOffset() const;
    float horizontalThumbLength() const;
    float horizontalThumbOffset() const;
    bool hitVerticalScrollbar(Point point) const;
    bool hitHorizontalScrollbar(Point point) const;
    bool hitVerticalThumb(Point point) const;
    bool hitHorizontalThumb(Point point) const;

    // [SECTION] Scrolling

    int scrollX() const { return m_scrollX; }
    int scrollY() const { return m_scrollY; }
    /** Emits `scrolled` and repaints unless the value equals the current offset (even when clamped back). */
    void setScrollX(int x);
    void setScrollY(int y);
    void setScrollPosition(int x, int y);
    /** Scrolls the least amount that shows `rect` (content coordinates); left and top win when it is too big. */
    void ensureVisible(const Rect& rect);
    int scrollStep() const { return m_scrollStep; }
    /** Pixels per wheel notch and per arrow key; lists set their row height. */
    void setScrollStep(int pixels) { m_scrollStep = pixels; }

    /** Emitted with (scrollX, scrollY) after the offsets changed. */
    Signal<int, int> scrolled;

    // [SECTION] Focus and style

    /**
     * A scroll view inside a composite widget (tree, table, dropdown list)
     * must not take the focus from a press or be a Tab stop: the widget
     * around it handles the keys. Such owners turn this off.
     */
    void setTakesFocus(bool takesFocus) { m_takesFocus = takesFocus; }
    const std::shared_ptr<ScrollViewStyle>& style() const { return m_style; }
    void setStyle(std::shared_ptr<ScrollViewStyle> style);
    bool isDraggingThumb() const { return m_dragAxis != DragAxis::None; }

    bool acceptsFocus() const override;
    bool isFocusable() const override;
    void collectFocusChain(std::vector<Widget*>& chain) override;
    void propagateWindow(const WindowAttach& attach) override;
    /** Refreshes only this view's style; nothing is laid out or repainted. */
    void themeChanged() override;
    Widget* childAt(Point point) override;
    Point mapToChild(Point point, Widget* child) override;
    Point childOrigin(const Widget& child) const override;

    void collectOpaqueAreas(const Rect& rect, Point offset, std::vector<Rect>& areas) const override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void mouseWheelEvent(MouseWheelEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;
    void pressAbandonedEvent() override;
    void hoverAbandonedEvent() override;

private:
    void clearThumbHover();
    enum class DragAxis { None = 0, Vertical = 1, Horizontal = 2 };

    int barThickness() const;
    float minThumbLength() const;
    void clampScroll();
    void layoutContent();
    /** Clamps; when an offset changed, places the content, emits and repaints. True when one changed. */
    bool applyOffsets(int x, int y);
    static float thumbLength(float barLength, int viewportExtent, int contentExtent, float minLength);
    static float thumbOffset(float barLength, float length, int scroll, int maxScroll);

    std::unique_ptr<Widget> m_content;
    int m_scrollX = 0;
    int m_scrollY = 0;
    std::optional<Size> m_contentSizeOverride;
    int m_scrollStep = defaultScrollStep;
    DragAxis m_dragAxis = DragAxis::None;
    int m_dragStartScroll = 0;
    int m_dragStartPosition = 0;
    bool m_verticalThumbHovered = false;
    bool m_horizontalThumbHovered = false;
    bool m_takesFocus = true;
    std::shared_ptr<ScrollViewStyle> m_style;
};

} // namespace glimra::ui
