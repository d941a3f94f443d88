#include "glimra/ui/sdl/sdlPlatform.h"

#include "glimra/ui/displayBounds.h"

#include "glimra/common/logging.h"
#include "glimra/ui/dragSession.h"
#include "glimra/ui/errorCode.h"
#include "glimra/ui/sdl/desktopColorMode.h"
#include "glimra/ui/sdl/messageBoxLines.h"
#include "glimra/ui/sdl/sdlClipboard.h"
#include "glimra/ui/sdl/sdlWindow.h"
#include "glimra/ui/sdl/x11Support.h"

#include <SDL.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace glimra::ui::sdl {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// SDL's box on X is as wide as its longest line, drawn in a 12-point X font (17 pixels at 100 dpi, its glyphs no
// wider): lines of 50 characters and the box's margins stay within a screen 1,024 pixels wide whatever they hold.
constexpr std::size_t messageBoxLineLength = 50;

/** A window system to talk to is named in the environment. */
bool displayNamed() { return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"); }

// SDL shows a message box of its own from a child it forks (and waits for):
// while a box is shown, that child ends with this process, so a program
// killed in front of its box takes the box along.
std::atomic<pid_t> messageBoxParent { 0 };

void endWithMessageBoxParent()
{
    const pid_t parent = messageBoxParent.load();
    if (parent == 0)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1); // the parent was gone before the line above
}

class MessageBoxChildrenEndWithUs {
public:
    MessageBoxChildrenEndWithUs()
    {
        static std::once_flag registered;
        std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, endWithMessageBoxParent); });
        messageBoxParent = ::getpid();
    }
    ~MessageBoxChildrenEndWithUs() { messageBoxParent = 0; }
    MessageBoxChildrenEndWithUs(const MessageBoxChildrenEndWithUs&) = delete;
    MessageBoxChildrenEndWithUs& operator=(const MessageBoxChildrenEndWithUs&) = delete;
};

SDL_SystemCursor systemCursorFor(CursorShape shape)
{
    switch (shape) {
    case CursorShape::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorShape::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::Hand: return SDL_SYSTEM_CURSOR_HAND;
    case CursorShape::ResizeWestEast: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorShape::ResizeNorthSouth: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorShape::ResizeNorthWestSouthEast: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorShape::ResizeNorthEastSouthWest: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorShape::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorShape::Forbidden: return SDL_SYSTEM_CURSOR_NO;
    case CursorShape::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// "file:///home/a%20b/x" for "/home/a b/x".
std::string fileUri(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

} // namespace

SdlPlatform::SdlPlatform()
{
    m_clipboard = std::make_unique<SdlClipboard>();
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SdlPlatform::~SdlPlatform()
{
    for (SDL_Cursor* cursor : m_cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
    }
    m_clipboard.reset();
    if (m_wakeEvent)
        SDL_Quit();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void SdlPlatform::ensureVideo()
{
    if (m_wakeEvent)
        return;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (!displayNamed() && !(requested && *requested)) {
        throw std::system_error(platform::ErrorCode::ApplicationInitFailed,
            "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // Before every start: SDL_Quit, as a start that found no display ends, forgets them.
    // Closing the last window is the application's decision, and signals are the process's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Our frames are CPU pictures copied to the window surface: no GPU texture in
    // between (SDL would also re-create the native window to get one).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that activates a window is a click like any other (SDL drops it otherwise).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw std::system_error(platform::ErrorCode::ApplicationInitFailed,
            std::string("cannot open a display: ") + SDL_GetError());
    }
    // Without a display SDL falls back to drawing nowhere; a client nobody can see
    // would run for ever. Only an explicit SDL_VIDEODRIVER may ask for that.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
        SDL_Quit();
        throw std::system_error(platform::ErrorCode::ApplicationInitFailed,
            "cannot open a display: the window system did not answer");
    }
    if (driver == "x11")
        tolerateEventsToDestroyedWindows();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
    m_uiThread = std::this_thread::get_id();
    m_wakeEvent = SDL_RegisterEvents(1);
}

ColorMode SdlPlatform::systemColorMode() { return desktopColorMode(); }

Size SdlPlatform::primaryScreenSize()
{
    ensureVideo();
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0)
        return {};
    return { bounds.w, bounds.h };
}

Rect SdlPlatform::displayBoundsAt(Point screenPoint)
{
    ensureVideo();
    std::vector<Rect> displays;
    for (int i = 0, count = SDL_GetNumVideoDisplays(); i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayUsableBounds(i, &bounds) == 0 || SDL_GetDisplayBounds(i, &bounds) == 0)
            displays.push_back(Rect::fromXYWH(bounds.x, bounds.y, bounds.w, bounds.h));
    }
    return displayNearest(displays, screenPoint);
}

bool SdlPlatform::showSimpleMessageBox(const std::string& title, const std::string& text)
{
    // SDL would try every window system it knows, starting helper programs for some; with none named there is nothing to try.
    if (!displayNamed())
        return false;
    MessageBoxChildrenEndWithUs childrenEndWithUs;
    const std::string lines = messageBoxLines(text, messageBoxLineLength);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), lines.c_str(), nullptr) == 0;
}

void SdlPlatform::setApplicationName(const std::string& name)
{
    SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
}

std::unique_ptr<Window::Impl> SdlPlatform::makeWindow(Window& owner, const Rect& rect, const std::string& title,
    Window::Impl::Callbacks callbacks)
{
    ensureVideo();
    auto window = std::make_unique<SdlWindow>(*this, owner, rect, title, std::move(callbacks));
    registerWindow(window.get());
    m_windows.push_back(window.get());
    if (m_x11Fd < 0)
        m_x11Fd = x11ConnectionFd(window->handle()).value_or(-1);
    return window;
}

void SdlPlatform::forgetNativeWindow(SdlWindow* window)
{
    unregisterWindow(window); // the drag forgets it too
    std::erase(m_windows, window);
}

SdlWindow* SdlPlatform::windowById(Uint32 id) const
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(), [id](SdlWindow* w) { return w->id() == id; });
    return it == m_windows.end() ? nullptr : *it;
}

SDL_Cursor* SdlPlatform::systemCursor(CursorShape shape)
{
    auto index = static_cast<std::size_t>(shape);
    if (index >= m_cursors.size())
        index = 0;
    if (!m_cursors[index])
        m_cursors[index] = SDL_CreateSystemCursor(systemCursorFor(static_cast<CursorShape>(index)));
    return m_cursors[index];
}

// [SECTION] Loop

void SdlPlatform::wake()
{
    // Any thread. On X11 the loop waits on the X connection and this descriptor
    // itself, so SDL's own wake-up (an X event sent to a window that may be
    // closing) is never involved.
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(m_wakeFd, &one, sizeof one);
    }
    const Uint32 type = m_wakeEvent;
    if (!type || m_x11Fd >= 0)
        return;
    // Elsewhere SDL waits, and an SDL event wakes it; the UI thread itself is not waiting.
    if (std::this_thread::get_id() == m_uiThread)
        return;
    SDL_Event event {};
    event.type = type;
    SDL_PushEvent(&event);
}

bool SdlPlatform::handlePendingEvents(bool duringDrag)
{
    bool any = false;
    SDL_Event event;
    while (!(duringDrag && !activeDrag()) && SDL_PollEvent(&event)) { // pumps the window system first
        handle(event);
        any = true;
    }
    return any;
}

void SdlPlatform::processEvents(std::optional<TimerManager::TimePoint> deadline)
{
    ensureVideo();
    const bool dragging = activeDrag() != nullptr;
    int timeout = -1;
    if (deadline) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now()).count();
        timeout = static_cast<int>(std::clamp<long long>(wait, 0, 24 * 3600 * 1000));
    }
    if (!handlePendingEvents(dragging) && timeout != 0) {
        if (m_x11Fd >= 0) {
            // Xlib's queue is empty after the pump: new input shows on the connection.
            pollfd fds[2] = { { m_x11Fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
            poll(fds, m_wakeFd >= 0 ? 2 : 1, timeout);
        } else {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, timeout))
                handle(event);
        }
        handlePendingEvents(dragging);
    }
    if (m_wakeFd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
    }
    if (auto held = m_keys.flush())
        deliverKey(*held);
}

void SdlPlatform::handle(const SDL_Event& event)
{
    if (event.type == m_wakeEvent)
        return; // the loop runs the posts after this turn's events
    if (activeDrag()) {
        handleDuringDrag(event);
        return;
    }
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT) {
        m_keyWindow = event.type == SDL_TEXTINPUT ? event.text.windowID : event.key.windowID;
        for (const KeyStroke& stroke : m_keys.feed(event))
            deliverKey(stroke);
        return;
    }
    if (auto held = m_keys.flush())
        deliverKey(*held);

    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (SdlWindow* window = windowById(event.window.windowID))
            window->handleWindowEvent(event.window);
        break;
    case SDL_MOUSEMOTION:
        if (SdlWindow* window = windowById(event.motion.windowID))
            window->handleMotion({ event.motion.x, event.motion.y });
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (SdlWindow* window = windowById(event.button.windowID))
            window->handleButton(event.type == SDL_MOUSEBUTTONDOWN, { event.button.x, event.button.y }, event.button.button);
        break;
    case SDL_MOUSEWHEEL:
        if (SdlWindow* window = windowById(event.wheel.windowID))
            window->handleWheel(event.wheel);
        break;
    case SDL_DROPBEGIN:
        m_drops[event.drop.windowID] = {};
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        if (event.drop.file) {
            auto& drop = m_drops[event.drop.windowID];
            if (event.type == SDL_DROPFILE)
                drop.files.emplace_back(event.drop.file);
            else
                drop.text += event.drop.file;
            SDL_free(event.drop.file);
        }
        break;
    case SDL_DROPCOMPLETE:
        deliverDrop(event.drop.windowID);
        break;
    case SDL_QUIT:
        quit(0);
        break;
    default:
        break;
    }
}

void SdlPlatform::deliverKey(const KeyStroke& stroke)
{
    SdlWindow* window = windowById(m_keyWindow);
    if (!window)
        return;
    if (!stroke.pressed) {
        window->callbacks().keyReleased(stroke.key, stroke.modifiers, stroke.text);
        return;
    }
    const Uint32 id = window->id();
    window->callbacks().keyPressed(stroke.key, stroke.modifiers, stroke.text);
    const KeyModifier chord
        = stroke.modifiers & (KeyModifier::Shift | KeyModifier::Control | KeyModifier::Alt | KeyModifier::Meta);
    // Alt+F4 closes through the system's close request, as on every desktop.
    if (stroke.key == Key::F4 && chord == KeyModifier::Alt) {
        if (SdlWindow* still = windowById(id))
            still->callbacks().closeRequest();
    }
}

void SdlPlatform::deliverDrop(Uint32 windowId)
{
    auto found = m_drops.find(windowId);
    if (found == m_drops.end())
        return;
    PendingDrop drop = std::move(found->second);
    m_drops.erase(found);
    SdlWindow* window = windowById(windowId);
    if (!window || (drop.files.empty() && drop.text.empty()))
        return;

    DataTransfer data;
    if (!drop.files.empty()) {
        std::string uris;
        for (const auto& file : drop.files)
            uris += fileUri(file) + "\r\n";
        data.setData("text/uri-list", DataTransfer::Bytes(uris.begin(), uris.end()));
    }
    if (!drop.text.empty())
        data.setText(drop.text);

    // SDL reports where nothing was dropped; the pointer is over the window then.
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const Point point = Point { x, y } - window->rect().topLeft();
    const auto types = data.formats();
    const auto& callbacks = window->callbacks();
    callbacks.dragEntered(point, types, DropAction::Copy);
    if (SdlWindow* still = windowById(windowId))
        still->callbacks().dropped(point, std::move(data), DropAction::Copy);
}

// [SECTION] Drag

void SdlPlatform::dragBegan(DragSession&) { SDL_CaptureMouse(SDL_TRUE); }

void SdlPlatform::dragEnded(DragSession& session)
{
    SDL_CaptureMouse(SDL_FALSE);
    // The source window may have gone during the drag, and with it its image.
    const auto source = std::ranges::find(m_windows, &session.source());
    if (source != m_windows.end())
        (*source)->setDragImage(std::nullopt, {});
}

void SdlPlatform::handleDuringDrag(const SDL_Event& event)
{
    DragSession& drag = *activeDrag();
    auto* source = static_cast<SdlWindow*>(&drag.source());
    auto toScreen = [this](Uint32 windowId, int x, int y) {
        SdlWindow* window = windowById(windowId);
        return window ? window->rect().topLeft() + Point { x, y } : Point { x, y };
    };
    switch (event.type) {
    case SDL_MOUSEMOTION:
        drag.pointerMoved(toScreen(event.motion.windowID, event.motion.x, event.motion.y));
        if (drag.image())
            source->setDragImage(drag.image(), drag.imagePosition());
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            drag.drop(toScreen(event.button.windowID, event.button.x, event.button.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_RIGHT)
            drag.cancel();
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            drag.cancel();
        break;
    case SDL_WINDOWEVENT:
        // Windows still resize, expose and close while a drag runs.
        if (SdlWindow* window = windowById(event.window.windowID))
            window->handleWindowEvent(event.window);
        break;
    case SDL_QUIT:
        quit(0);
        break;
    default:
        break;
    }
}

void installPlatform() { Application::Impl::install(std::make_shared<SdlPlatform>()); }

} // namespace glimra::ui::sdl
