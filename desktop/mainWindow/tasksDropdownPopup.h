#pragma once

#include "desktop/mainWindow/fittedTextCache.h"
#include "glimra/common/connection.h"
#include "glimra/ui/image.h"
#include "glimra/ui/popup.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace glimra::ui {
class ScrollView;
}

namespace vantor::desktop {

class TaskRegistry;

/**
 * The dropdown of the toolbar's tasks button: the visible tasks of the
 * registry, oldest first, each with its status (a turning spinner while it
 * runs), title, progress and messages. "×" cancels a running task and removes
 * a finished one; a task's message line folds its messages out and in. It
 * follows the registry live and animates only while a task runs.
 *
 * Geometry: 320 wide, as tall as its rows (at most 400, then it scrolls).
 */
class TasksDropdownPopup : public glimra::ui::Popup {
public:
    class Content;

    static constexpr int popupWidth = 320;
    static constexpr int maximumHeight = 400;

    /** `registry` must outlive the popup. */
    TasksDropdownPopup(glimra::ui::Widget* anchor, TaskRegistry* registry, std::filesystem::path assetsDir);
    ~TasksDropdownPopup() override;

    Content* content() const { return m_content; }
    bool isAnimating() const { return m_animating; }

    void onTasksChanged();
    void onAnimationTick();

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    void updateAnimating();
    void stopAnimating();

    TaskRegistry* m_registry;
    glimra::ui::ScopedConnection m_changedConnection;
    glimra::ui::ScrollView* m_scrollView = nullptr;
    Content* m_content = nullptr;
    bool m_animating = false;
};

/** The rows of the popup; reads the registry at every paint and event, never copies it. */
class TasksDropdownPopup::Content : public glimra::ui::Widget {
public:
    Content(TaskRegistry* registry, const std::filesystem::path& assetsDir);
    ~Content() override;

    /** Degrees; stores and repaints. */
    void setAnimationPhase(float degrees);
    float animationPhase() const { return m_animationPhase; }

    /** 60 without tasks, else 16 plus each task's row height. */
    static int contentHeight(const TaskRegistry& registry);

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void mousePressEvent(glimra::ui::MouseButtonPressEvent& event) override;
    void mouseMoveEvent(glimra::ui::MouseMoveEvent& event) override;
    void mouseLeaveEvent(glimra::ui::MouseLeaveEvent& event) override;

private:
    struct Hit {
        int row = -1;
        bool close = false;
        bool toggle = false;
        friend bool operator==(const Hit&, const Hit&) = default;
    };
    Hit hitAt(glimra::ui::Point point) const;
    void paintTaskRow(glimra::gfx::Canvas* canvas, std::size_t index, float top);
    void paintMessagesToggle(glimra::gfx::Canvas* canvas, std::size_t index, float top);
    void paintMessage(glimra::gfx::Canvas* canvas, int level, const std::string& text, float top);

    TaskRegistry* m_registry;
    std::array<glimra::ui::Image, 3> m_statusIcons; // success, warning, error
    std::array<glimra::ui::Image, 3> m_levelIcons;  // info, warning, error
    float m_animationPhase = 0;
    Hit m_hover;
    FittedTextCache m_fittedTexts; // repainted with every turn of a spinner

};

} // namespace vantor::desktop
