#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/event.h"
#include "glimra/ui/widget.h"

#include <memory>
#include <string>

namespace glimra::ui {

class BadgeStyle;

/**
 * A rounded tag with a text, in a colour variant (0 to 3 fixed, others the
 * style's own), optionally with a close mark. Pressing the mark asks for
 * removal through `closeRequested`; the badge does not remove itself.
 */
class Badge : public Widget {
public:
    /** A null style takes the current theme's badge style. */
    Badge(const Rect& geometry, const std::string& text, int variant = 0, bool closable = false,
        std::shared_ptr<BadgeStyle> style = nullptr);
    Badge(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
        int variant = 0, bool closable = false, std::shared_ptr<BadgeStyle> style = nullptr);
    explicit Badge(const std::string& text, int variant = 0, bool closable = false,
        std::shared_ptr<BadgeStyle> style = nullptr);
    ~Badge() override;

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    int variant() const { return m_variant; }
    void setVariant(int variant);
    bool isClosable() const { return m_closable; }
    void setClosable(bool closable);
    bool isCloseHovered() const { return m_closeHovered; }
    const std::shared_ptr<BadgeStyle>& style() const { return m_style; }

    /** A left press on the close mark; the event's target is the badge. */
    Signal<CloseEvent&> closeRequested;

    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;

private:
    bool isOnCloseMark(Point point) const;

    std::string m_text;
    int m_variant;
    bool m_closable;
    bool m_closeHovered = false;
    std::shared_ptr<BadgeStyle> m_style;
};

} // namespace glimra::ui
