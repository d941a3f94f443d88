#pragma once

#include "glimra/gfx/color.h"
#include "glimra/gfx/rectF.h"
#include "glimra/ui/font.h"

#include <optional>
#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

struct Rect;

/** A strip of tabs above a content area; no widget of the framework uses it yet. */
class TabViewStyle {
public:
    gfx::Color barBackground;
    gfx::Color tabBackground;
    gfx::Color tabHoverBackground;
    gfx::Color tabSelectedBackground;
    gfx::Color tabText;
    gfx::Color tabSelectedText;
    gfx::Color tabBorder;
    std::optional<gfx::Color> tabHoverText; // empty: tabText
    gfx::Color contentBackground;
    gfx::Color contentBorder;
    float contentBorderWidth; // 0: no outline
    gfx::Color closeColor;
    gfx::Color closeHoverColor;
    float closeSize;
    float closeGap;
    float tabHeight;
    float tabPaddingX;
    float extraMetric1; // kept for derived looks; nothing here reads it
    float extraMetric2; // likewise
    float tabCornerRadius;
    float iconSize; // room reserved for an icon in the tab width
    float iconGap;
    Font font;
    std::optional<Font> selectedFont; // empty: font

    TabViewStyle(gfx::Color barBackground, gfx::Color tabBackground, gfx::Color tabHoverBackground,
        gfx::Color tabSelectedBackground, gfx::Color tabText, gfx::Color tabSelectedText, gfx::Color tabBorder,
        gfx::Color contentBackground, gfx::Color contentBorder, float contentBorderWidth, gfx::Color closeColor,
        gfx::Color closeHoverColor, float closeSize, float closeGap, float tabHeight, float tabPaddingX,
        float extraMetric1, float extraMetric2, float tabCornerRadius, float iconSize, float iconGap,
        const Font& font)
        : barBackground(barBackground)
        , tabBackground(tabBackground)
        , tabHoverBackground(tabHoverBackground)
        , tabSelectedBackground(tabSelectedBackground)
        , tabText(tabText)
        , tabSelectedText(tabSelectedText)
        , tabBorder(tabBorder)
        , contentBackground(contentBackground)
        , contentBorder(contentBorder)
        , contentBorderWidth(contentBorderWidth)
        , closeColor(closeColor)
        , closeHoverColor(closeHoverColor)
        , closeSize(closeSize)
        , closeGap(closeGap)
        , tabHeight(tabHeight)
        , tabPaddingX(tabPaddingX)
        , extraMetric1(extraMetric1)
        , extraMetric2(extraMetric2)
        , tabCornerRadius(tabCornerRadius)
        , iconSize(iconSize)
        , iconGap(iconGap)
        , font(font)
    {
    }

    void paintBar(gfx::Canvas* canvas, float width) const;
    /** Fill, and an outline on the left, bottom and right sides (open at the top, where the tabs meet it). */
    void paintContent(gfx::Canvas* canvas, const Rect& rect) const;
    /** A tab with rounded upper corners; title and close mark are placed by tabHeight, not by the rectangle. */
    void paintTab(gfx::Canvas* canvas, const gfx::RectF& tab, const std::string& title, bool selected, bool hovered,
        bool closable, bool closeHovered, bool marked) const;
    gfx::RectF closeButtonRect(const gfx::RectF& tab) const;
    /** Title advance (in `font`) and paddings, plus room for an icon, a close mark and a mark dot. */
    float measureTab(const std::string& title, bool withIcon, bool closable, bool marked) const;
};

} // namespace glimra::ui
