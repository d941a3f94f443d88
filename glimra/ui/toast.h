#pragma once

#include "glimra/ui/toastOptions.h"
#include "glimra/ui/widget.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {

class ToastStyle;

/**
 * One notification of a window's Toaster: a widget outside the widget tree,
 * in window coordinates, painted by its ToastStyle. The toaster lays it out,
 * routes the mouse to it and removes it when it expires or is dismissed.
 */
class Toast : public Widget {
public:
    /** A null style takes the theme's toast style now. */
    Toast(Window& window, std::uint64_t id, ToastOptions&& options, std::shared_ptr<ToastStyle> style = {});
    ~Toast() override;

    std::uint64_t id() const { return m_id; }
    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    const std::vector<ToastAction>& actions() const { return m_actions; }
    std::int64_t durationMs() const { return m_durationMs; }
    bool hasDuration() const { return m_durationMs > 0; }
    /** The lines shown of the message (ToastStyle::shownLines). */
    const std::vector<std::string>& lines() const { return m_lines; }
    /** True when lines() leaves part of the message out; the "More" button after the actions shows it whole. */
    bool isTruncated() const { return m_truncated; }
    /** The index of the "More" button among the buttons (after the actions); −1 without one. */
    int moreButtonIndex() const { return m_truncated ? int(m_actions.size()) : -1; }
    /** How many older toasts the toaster holds back for want of room; shown as "+N more". */
    int hiddenCount() const { return m_hiddenCount; }
    void setHiddenCount(int count);
    const std::shared_ptr<ToastStyle>& style() const { return m_style; }

    /** Wraps the message and sizes the toast, keeping its top-left corner. */
    void updateSize();
    void moveTo(Point topLeft);
    /** The share of its time left, in [0, 1]; −1 without a duration. Its time runs only while it shows. */
    float remainingFraction() const;
    bool isExpired() const;
    bool hitsCloseButton(Point local) const;
    /** The button (an action, or "More") under a local point, or −1. */
    int actionAt(Point local) const;
    void setCloseHovered(bool hovered);
    void setHoveredAction(int index);
    bool isCloseHovered() const { return m_closeHovered; }
    int hoveredAction() const { return m_hoveredAction; }

    /** Takes the theme's new style and measures again (toasts are outside the theme walk). */
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void visibilityChangedEvent(VisibilityChangedEvent& event) override;

private:
    /** How long it has shown, over every time it did. */
    std::chrono::steady_clock::duration shownFor() const;
    std::int64_t elapsedMs() const;
    void paintHiddenCount(gfx::Canvas* canvas) const;

    std::uint64_t m_id;
    std::string m_title;
    std::string m_message;
    Image m_icon;
    std::vector<ToastAction> m_actions;
    std::int64_t m_durationMs;
    std::shared_ptr<ToastStyle> m_style;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_actionLabels;
    std::chrono::steady_clock::duration m_shownBefore {}; // the times it showed and was hidden again
    std::optional<std::chrono::steady_clock::time_point> m_shownSince; // set while it shows
    bool m_truncated = false;
    int m_hiddenCount = 0;
    bool m_closeHovered = false;
    int m_hoveredAction = -1;
};

} // namespace glimra::ui
