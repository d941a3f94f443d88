#pragma once

// The SDL2 backend of the real client: SDL's video subsystem under the
// framework's event loop (Application::Impl runs the loop; this class waits
// for SDL events, translates them and wakes the loop for posts).
//
// SDL calls stay in sdl/; SDL_syswm.h and X11 headers only in x11Support.cpp.

#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/cursorShape.h"
#include "glimra/ui/sdl/sdlInput.h"

#include <SDL_events.h>
#include <SDL_mouse.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace glimra::ui {
class DragSession;
}

namespace glimra::ui::sdl {

class SdlWindow;

class SdlPlatform final : public Application::Impl {
public:
    /** SDL's video starts when the first window is made, so a run that opens none needs no display. */
    SdlPlatform();
    ~SdlPlatform() override;

    /** VANTOR_COLOR_MODE ("dark" or "light"), else the desktop's colour scheme when it can be read, else light. */
    ColorMode systemColorMode() override;
    Size primaryScreenSize() override;
    Rect displayBoundsAt(Point screenPoint) override;
    void setApplicationName(const std::string& name) override;
    /**
     * SDL's own box, which works before SDL is started; none without a
     * display named in the environment. The text is broken into lines that
     * fit the screen (messageBoxLines): SDL breaks it only at line feeds.
     */
    bool showSimpleMessageBox(const std::string& title, const std::string& text) override;
    std::unique_ptr<Window::Impl> makeWindow(Window& owner, const Rect& rect, const std::string& title,
        Window::Impl::Callbacks callbacks) override;

    SDL_Cursor* systemCursor(CursorShape shape);
    void forgetNativeWindow(SdlWindow* window);

protected:
    void processEvents(std::optional<TimerManager::TimePoint> deadline) override;
    void wake() override;
    /** Captures the mouse, so that the release ends the drag wherever it happens. */
    void dragBegan(DragSession& session) override;
    /** Releases the mouse and takes the drag image off the source window. */
    void dragEnded(DragSession& session) override;

private:
    struct PendingDrop {
        std::vector<std::string> files;
        std::string text;
    };

    /** Starts SDL's video subsystem once; throws std::system_error when there is no display to open. */
    void ensureVideo();
    /**
     * Handles what SDL has queued; true when there was anything. In a drag's
     * turn, stops after the event that ended the drag: what follows is input
     * for the loop the drag started from, which reads it next.
     */
    bool handlePendingEvents(bool duringDrag);
    void handle(const SDL_Event& event);
    void handleDuringDrag(const SDL_Event& event);
    void deliverKey(const KeyStroke& stroke);
    void deliverDrop(Uint32 windowId);
    SdlWindow* windowById(Uint32 id) const;

    std::atomic<Uint32> m_wakeEvent { 0 }; // 0 until the video subsystem runs
    std::thread::id m_uiThread;
    int m_wakeFd = -1;              // an eventfd that post() writes to
    std::atomic<int> m_x11Fd { -1 }; // the X connection, once a window exists on X11
    KeyTranslator m_keys;
    Uint32 m_keyWindow = 0; // the window of the last key event
    std::map<Uint32, PendingDrop> m_drops;
    std::array<SDL_Cursor*, 11> m_cursors {};
    std::vector<SdlWindow*> m_windows;
};

/** Makes the SDL backend the process's platform; the client calls it first thing in main. */
void installPlatform();

} // namespace glimra::ui::sdl
