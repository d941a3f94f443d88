#pragma once

// A widget that writes every event it receives into a shared log, for routing
// tests: "button:press(4,5)", "page:key(Escape)". Options say which events it
// accepts and whether it takes focus from a press.

#include "glimra/ui/widget.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace glimra::ui::testing {

using EventLog = std::vector<std::string>;

class RecordingWidget : public Widget {
public:
    RecordingWidget(std::string name, EventLog& log, const Rect& geometry = {})
        : Widget(geometry)
        , m_name(std::move(name))
        , m_log(log)
    {
    }

    bool takesFocus = false;
    bool acceptsKeys = false;
    bool acceptsWheel = false;
    /** Called after the event is logged; may delete the widget. */
    std::function<void(const std::string& event)> afterEvent;

    bool acceptsFocus() const override { return takesFocus; }
    const std::string& name() const { return m_name; }

protected:
    void mousePressEvent(MouseButtonPressEvent& e) override { record("press", e.position()); }
    void mouseReleaseEvent(MouseButtonReleaseEvent& e) override { record("release", e.position()); }
    void mouseMoveEvent(MouseMoveEvent& e) override { record("move", e.position()); }
    void mouseEnterEvent(MouseEnterEvent& e) override { record("enter", e.position()); }
    void mouseLeaveEvent(MouseLeaveEvent& e) override { record("leave", e.position()); }
    void mouseWheelEvent(MouseWheelEvent& e) override
    {
        if (acceptsWheel)
            e.accept();
        record("wheel", e.position());
    }
    void keyPressEvent(KeyPressEvent& e) override
    {
        if (acceptsKeys)
            e.accept();
        record("key:" + (e.text().empty() ? std::to_string(static_cast<int>(e.key())) : e.text()));
    }
    void dragEnterEvent(DragEnterEvent& e) override { record("dragEnter", e.position()); }
    void dragMoveEvent(DragMoveEvent& e) override { record("dragMove", e.position()); }
    void dragLeaveEvent(DragLeaveEvent&) override { record("dragLeave"); }
    void dropEvent(DropEvent& e) override
    {
        e.setDropAccepted(true);
        record("drop:" + e.data().text(), e.position());
    }

private:
    void record(const std::string& event, Point p)
    {
        std::ostringstream text;
        text << event << '(' << p.x << ',' << p.y << ')';
        record(text.str());
    }
    void record(const std::string& event)
    {
        m_log.push_back(m_name + ":" + event);
        if (afterEvent)
            afterEvent(event); // last: it may delete us
    }

    std::string m_name;
    EventLog& m_log;
};

} // namespace glimra::ui::testing
