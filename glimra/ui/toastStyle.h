#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <string>
#include <vector>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/**
 * A toast: rounded card with a blurred shadow, close cross, title, wrapped
 * message, optional icon (drawn by the toast itself), action buttons and a
 * remaining-time bar. Measures and places all of them.
 */
class ToastStyle {
public:
    gfx::Color background;
    gfx::Color borderColor;
    float borderWidth; // 0: no outline
    float cornerRadius;
    gfx::Color titleColor;
    gfx::Color messageColor;
    Font titleFont;
    Font messageFont;
    float padding;
    float titleSpacing;
    float actionRowSpacing;
    float width;
    float spacing; // between stacked toasts
    float margin;  // of the stack from the window edges
    gfx::Color shadowColor; // alpha 0: no shadow
    float shadowOffsetY;
    float shadowBlur; // sigma; 0: no shadow
    gfx::Color closeColor = 0xFF888888;
    gfx::Color closeHoverColor = 0xFF222222;
    float closeSize = 16;
    gfx::Color actionTextColor = 0xFFFFFFFF;
    gfx::Color actionColor = 0xFF111111;
    gfx::Color actionHoverColor = 0xFF333333;
    Font actionFont = Font("", 500, 0, 12);
    gfx::Color progressColor = 0xFF3B82F6;
    float progressHeight = 3;
    float iconSize = 20;
    float iconSpacing = 8;
    int maxMessageLines = 4; // a longer message ends in an ellipsis, and a "More" button shows it whole

    static constexpr float actionHeight = 28;

    ToastStyle(gfx::Color background, gfx::Color borderColor, float borderWidth, float cornerRadius,
        gfx::Color titleColor, gfx::Color messageColor, const Font& titleFont, const Font& messageFont, float padding,
        float titleSpacing, float actionRowSpacing, float width, float spacing, float margin, gfx::Color shadowColor,
        float shadowOffsetY, float shadowBlur)
        : background(background)
        , borderColor(borderColor)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
        , titleColor(titleColor)
        , messageColor(messageColor)
        , titleFont(titleFont)
        , messageFont(messageFont)
        , padding(padding)
        , titleSpacing(titleSpacing)
        , actionRowSpacing(actionRowSpacing)
        , width(width)
        , spacing(spacing)
        , margin(margin)
        , shadowColor(shadowColor)
        , shadowOffsetY(shadowOffsetY)
        , shadowBlur(shadowBlur)
    {
    }
    virtual ~ToastStyle() = default;

    /** The message broken into lines no wider than maxWidth in messageFont (wrapText). */
    std::vector<std::string> wrapLines(const std::string& text, float maxWidth) const;
    /** The width of the message column. */
    float textColumnWidth(bool hasIcon) const;
    /**
     * The lines a toast shows of its message: wrapLines, at most
     * maxMessageLines. A message of more keeps its first line and its end,
     * where words of a failure say what failed and why: the rows of the last
     * lines that fit whole below the first row, and above them the first
     * line's rows that fit, the last in an ellipsis; of a last line too tall
     * for them, or of a message of one line, the first rows, the last in an
     * ellipsis.
     */
    std::vector<std::string> shownLines(const std::string& message, float maxWidth) const;
    /** The toast's size, showing shownLines of the message; title and labels do not change it. */
    Size measure(const std::string& title, const std::string& message, bool hasIcon, int actionCount,
        const std::vector<std::string>& actionLabels, bool hasProgress) const;
    Rect closeButtonRect(float width, float height) const;
    Rect iconRect(float height, bool hasProgress) const;
    std::vector<Rect> actionRects(float width, float height, const std::vector<std::string>& labels,
        bool hasProgress) const;
    /**
     * Everything but the icon. `remaining` is the remaining-time share in
     * [0, 1], negative without a duration; `hoveredAction` an index or -1.
     */
    void paint(gfx::Canvas* canvas, const Rect& rect, const std::string& title, const std::vector<std::string>& lines,
        bool hasIcon, const std::vector<std::string>& actionLabels, float remaining, bool closeHovered,
        int hoveredAction) const;
};

} // namespace glimra::ui
