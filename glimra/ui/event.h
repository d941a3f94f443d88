#pragma once

// The framework's events. Each is built on the stack of the code that
// delivers it, with `accepted` false, and handed by reference first to the
// target's signal for it and then, unless a slot accepted it, to the target's
// virtual handler. A handler accepts an event when it has consumed it.

#include "glimra/common/geometry.h"
#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/dragImage.h"
#include "glimra/ui/dropAction.h"
#include "glimra/ui/forward.h"
#include "glimra/ui/keys.h"

#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {

class Event {
public:
    explicit Event(Widget* target)
        : m_target(target)
    {
    }
    virtual ~Event() = default;

    Widget* target() const { return m_target; }
    bool isAccepted() const { return m_accepted; }
    void accept() { m_accepted = true; }
    void ignore() { m_accepted = false; }
    void setAccepted(bool accepted) { m_accepted = accepted; }

private:
    Widget* m_target;
    bool m_accepted = false;
};

class PositionChangedEvent : public Event {
public:
    PositionChangedEvent(Widget* target, Point oldPosition, Point newPosition)
        : Event(target)
        , m_oldPosition(oldPosition)
        , m_newPosition(newPosition)
    {
    }
    /** Top-left corners in the parent's coordinates. */
    Point oldPosition() const { return m_oldPosition; }
    Point newPosition() const { return m_newPosition; }

private:
    Point m_oldPosition;
    Point m_newPosition;
};

class SizeChangedEvent : public Event {
public:
    SizeChangedEvent(Widget* target, Size oldSize, Size newSize)
        : Event(target)
        , m_oldSize(oldSize)
        , m_newSize(newSize)
    {
    }
    Size oldSize() const { return m_oldSize; }
    Size newSize() const { return m_newSize; }

private:
    Size m_oldSize;
    Size m_newSize;
};

class VisibilityChangedEvent : public Event {
public:
    VisibilityChangedEvent(Widget* target, bool visible)
        : Event(target)
        , m_visible(visible)
    {
    }
    bool isVisible() const { return m_visible; }

private:
    bool m_visible;
};

class PaintEvent : public Event {
public:
    PaintEvent(Widget* target, gfx::Canvas* canvas, const Rect& rect)
        : Event(target)
        , m_canvas(canvas)
        , m_rect(rect)
    {
    }
    gfx::Canvas* canvas() const { return m_canvas; }
    /** The dirty rectangle in the target's coordinates. */
    const Rect& rect() const { return m_rect; }

private:
    gfx::Canvas* m_canvas;
    Rect m_rect;
};

class MouseEvent : public Event {
public:
    MouseEvent(Widget* target, Point position, KeyModifier modifiers = KeyModifier::None)
        : Event(target)
        , m_position(position)
        , m_modifiers(modifiers)
    {
    }
    /** In the target's coordinates; may lie outside the target while it holds the press. */
    Point position() const { return m_position; }
    /** Set for presses and releases only. */
    KeyModifier modifiers() const { return m_modifiers; }

private:
    Point m_position;
    KeyModifier m_modifiers;
};

class MouseButtonPressEvent : public MouseEvent {
public:
    MouseButtonPressEvent(Widget* target, Point position, KeyModifier modifiers, MouseButton button)
        : MouseEvent(target, position, modifiers)
        , m_button(button)
    {
    }
    MouseButton button() const { return m_button; }

private:
    MouseButton m_button;
};

class MouseButtonReleaseEvent : public MouseEvent {
public:
    MouseButtonReleaseEvent(Widget* target, Point position, KeyModifier modifiers, MouseButton button)
        : MouseEvent(target, position, modifiers)
        , m_button(button)
    {
    }
    MouseButton button() const { return m_button; }

private:
    MouseButton m_button;
};

class MouseMoveEvent : public MouseEvent {
public:
    using MouseEvent::MouseEvent;
};

class MouseEnterEvent : public MouseEvent {
public:
    using MouseEvent::MouseEvent;
};

class MouseLeaveEvent : public MouseEvent {
public:
    using MouseEvent::MouseEvent;
};

class MouseWheelEvent : public MouseEvent {
public:
    MouseWheelEvent(Widget* target, Point position, double deltaX, double deltaY)
        : MouseEvent(target, position)
        , m_deltaX(deltaX)
        , m_deltaY(deltaY)
    {
    }
    /** In wheel notches; rolling away from the user gives a negative deltaY. */
    double deltaX() const { return m_deltaX; }
    double deltaY() const { return m_deltaY; }

private:
    double m_deltaX;
    double m_deltaY;
};

class KeyEvent : public Event {
public:
    KeyEvent(Widget* target, Key key, KeyModifier modifiers, std::string text)
        : Event(target)
        , m_key(key)
        , m_modifiers(modifiers)
        , m_text(std::move(text))
    {
    }
    Key key() const { return m_key; }
    KeyModifier modifiers() const { return m_modifiers; }
    /** UTF-8 text of a character key; empty for named keys. */
    const std::string& text() const { return m_text; }

private:
    Key m_key;
    KeyModifier m_modifiers;
    std::string m_text;
};

class KeyPressEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
};

class KeyReleaseEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
};

/**
 * Sent to the slots of `dragStarted` when a left press on a drag-enabled widget
 * moves far enough. Slots fill data() (one entry per MIME type), may narrow the
 * allowed actions and may set a drag image. An empty payload cancels the drag.
 */
class DragStartEvent : public Event {
public:
    DragStartEvent(Widget* target, Point position)
        : Event(target)
        , m_position(position)
    {
    }
    Point position() const { return m_position; }

    DataTransfer& data() { return m_data; }
    const DataTransfer& data() const { return m_data; }
    void setData(DataTransfer data) { m_data = std::move(data); }

    DropAction allowedActions() const { return m_allowedActions; }
    void setAllowedActions(DropAction actions) { m_allowedActions = actions; }

    const std::optional<DragImage>& dragImage() const { return m_dragImage; }
    std::optional<DragImage>& dragImage() { return m_dragImage; }
    void setDragImage(DragImage image) { m_dragImage = std::move(image); }

private:
    Point m_position;
    DataTransfer m_data;
    DropAction m_allowedActions = DropAction::Copy | DropAction::Move;
    std::optional<DragImage> m_dragImage;
};

/** Base of the events of a drag over a widget: enter, move and drop. */
class DragEvent : public Event {
public:
    DragEvent(Widget* target, Point position, std::vector<std::string> mimeTypes, DropAction allowedActions)
        : Event(target)
        , m_position(position)
        , m_mimeTypes(std::move(mimeTypes))
        , m_allowedActions(allowedActions)
    {
    }
    Point position() const { return m_position; }
    const std::vector<std::string>& mimeTypes() const { return m_mimeTypes; }
    DropAction allowedActions() const { return m_allowedActions; }

    /** Set by a drop handler that takes the drop; read only after a drop. */
    bool isDropAccepted() const { return m_dropAccepted; }
    void setDropAccepted(bool accepted) { m_dropAccepted = accepted; }

    /** For the handlers' own use; the framework does not read it. */
    DropAction acceptedAction() const { return m_acceptedAction; }
    void setAcceptedAction(DropAction action) { m_acceptedAction = action; }

private:
    Point m_position;
    std::vector<std::string> m_mimeTypes;
    DropAction m_allowedActions;
    bool m_dropAccepted = false;
    DropAction m_acceptedAction = DropAction::None;
};

class DragEnterEvent : public DragEvent {
public:
    using DragEvent::DragEvent;
};

class DragMoveEvent : public DragEvent {
public:
    using DragEvent::DragEvent;
};

class DropEvent : public DragEvent {
public:
    DropEvent(Widget* target, Point position, std::vector<std::string> mimeTypes, DropAction allowedActions,
        DataTransfer data)
        : DragEvent(target, position, std::move(mimeTypes), allowedActions)
        , m_data(std::move(data))
    {
    }
    const DataTransfer& data() const { return m_data; }
    DataTransfer& data() { return m_data; }

private:
    DataTransfer m_data;
};

class DragLeaveEvent : public Event {
public:
    using Event::Event;
};

/** The user asked to close a window; a slot that accepts it keeps the window open. */
class CloseEvent : public Event {
public:
    using Event::Event;
};

} // namespace glimra::ui
