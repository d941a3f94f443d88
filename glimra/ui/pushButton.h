#pragma once

#include "glimra/ui/button.h"
#include "glimra/ui/buttonLook.h"
#include "glimra/ui/image.h"

#include <memory>

namespace glimra::ui {

class PushButtonStyle;

/** A button painted by a `PushButtonStyle`: an optional icon and a centred label. */
class PushButton : public Button {
public:
    /** A null style takes the current theme's push button style. */
    PushButton(const Rect& geometry, const std::string& text, std::shared_ptr<PushButtonStyle> style = nullptr);
    PushButton(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
        std::shared_ptr<PushButtonStyle> style = nullptr);
    explicit PushButton(const std::string& text, std::shared_ptr<PushButtonStyle> style = nullptr);
    ~PushButton() override;

    /** Marks the confirming button of a dialog or form; the framework does not read it. */
    bool isPrimary() const { return m_primary; }
    void setPrimary(bool primary) { m_primary = primary; }
    const Image& icon() const { return m_icon; }
    /** Drawn left of the label when valid. */
    void setIcon(Image icon);

    const std::shared_ptr<PushButtonStyle>& style() const { return m_style; }
    void setStyle(std::shared_ptr<PushButtonStyle> style);
    /** What the style paints from. */
    ButtonLook look() const;
    /** The width that shows the label whole beside the icon, measured by the style (PushButtonStyle::widthFor). */
    int widthForLabel() const;
    /**
     * As narrow as the style keeps its padding either side of the icon and
     * "…": a layout that shrinks the button stops there, and the label gives
     * way to the ellipsis first.
     */
    Size minimumSize() const override;

    /** Takes the theme's style, whatever style was given at construction. */
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    bool m_primary = false;
    Image m_icon;
    std::shared_ptr<PushButtonStyle> m_style;
};

} // namespace glimra::ui
