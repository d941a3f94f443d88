/*
 * Names the framework's types without defining them, which is enough for pointers, references and
 * function declarations and spares a header the full includes. Code that creates one, derives from
 * it or calls its members needs the defining header.
 */
#pragma once

// Declarations of the framework's classes, for headers that only name them.

#include "glimra/gfx/forward.h"

namespace glimra::ui {

struct Point;
struct Rect;
struct Size;

// The template parameters here must match those of the definition.
template<typename... Args>
class Signal;
class Connection;
class ScopedConnection;

class Application;
class Clipboard;
class DataTransfer;
class DragTracker;
class Layout;
class FlexLayout;
class Menu;
class Popup;
class Surface;
class Timer;
class Widget;
class Window;
class WindowStyle;

class Event;
class CloseEvent;
class DragEnterEvent;
class DragEvent;
class DragLeaveEvent;
class DragMoveEvent;
class DragStartEvent;
class DropEvent;
class KeyEvent;
class KeyPressEvent;
class KeyReleaseEvent;
class MouseButtonPressEvent;
class MouseButtonReleaseEvent;
class MouseEnterEvent;
class MouseEvent;
class MouseLeaveEvent;
class MouseMoveEvent;
class MouseWheelEvent;
class PaintEvent;
class PositionChangedEvent;
class SizeChangedEvent;
class VisibilityChangedEvent;

} // namespace glimra::ui
