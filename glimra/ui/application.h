#pragma once

// glimra::ui::Application: the UI application, one per process, reachable
// through Application::instance(). It holds the platform, the colour mode, the
// open top-level windows and the application-wide signals; its exec runs the
// platform's event loop until quit, then runs what is still posted, closes the
// post queue and stops logging.
//
// The system's own application class derives from it; nothing constructs it
// directly. Everything runs on the UI thread except post().

#include "glimra/common/geometry.h"
#include "glimra/common/signal.h"
#include "glimra/ui/colorMode.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/forward.h"
#include "glimra/ui/frameworkApplication.h"
#include "glimra/ui/textResources.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimra::ui {

class TextLayoutCache;
class Theme;

class Application : public glimra::Application {
public:
    class Impl;

    ~Application() override;

    /** The one UI application, or null outside its lifetime. */
    static Application* instance();

    /**
     * The installed platform's error box with one OK button, shown even when
     * no application exists (its construction failed): for a failure that
     * ends the program, which someone who started it from a desktop launcher
     * would otherwise never see. Blocks until closed; false when no box could
     * be shown (no platform, no display).
     */
    static bool showSimpleMessageBox(const std::string& title, const std::string& text);

    /** Runs the event loop; returns the exit code given to quit, or the logging set-up error. */
    std::expected<int, std::error_code> exec() override;

    /** Any thread: runs `callable` on the UI thread, in posting order. Dropped once exec has returned. */
    void post(std::function<void()> callable);
    /**
     * Ends every loop, the modal ones too; exec returns 0. Nobody is there
     * to answer a modal loop started once the main loop has ended (what is
     * still posted runs then): it returns 0 at once, but for loopEnded's own.
     */
    void quit();
    /**
     * Any thread: quits for a caller nobody waits behind (a signal of a
     * logout or a service stop). Every loop ends at the turn it is in, not
     * once a post would be reached: a callable posted before may run a modal
     * loop of its own. A modal loop started afterwards, by what is still
     * posted or as the application ends, returns 0 at once, as though its
     * window were closed. Nothing may wait for the user any more.
     */
    void quitUnattended();
    bool isQuittingUnattended() const;

    ColorMode colorMode() const { return m_colorMode; }
    /** Switches the theme, tells every window's widgets and repaints them, then emits colorModeChanged. */
    void setColorMode(ColorMode mode);
    Signal<ColorMode>& colorModeChanged() { return m_colorModeChanged; }

    /** The current theme: the dark one in dark mode, else the light one. */
    std::shared_ptr<Theme> theme() const { return m_theme; }
    /** Replaces the theme without telling anyone (an application's own theme). */
    void setTheme(std::shared_ptr<Theme> theme) { m_theme = std::move(theme); }

    void setApplicationName(const std::string& name);

    /** The application's typefaces (on the platform's font manager). */
    FontCollection& fonts() { return m_fonts; }
    /** Laid-out texts of every widget, 2048 at most. */
    TextLayoutCache& textLayoutCache() { return *m_textLayoutCache; }

    /** A nested loop for a modal window; returns the result given to exitModalLoop, 0 when a quit ended it. */
    int runModalLoop(Window* modal);
    /**
     * Whether a modal loop started now would run: false as the application
     * quits, when it would return 0 at once and the window it is for should
     * not show.
     */
    bool canRunModalLoop() const;
    void exitModalLoop(int result);
    void disableWindowsExcept(Window* window);
    void enableAllWindows();

    /** Called by the window constructor and destructor. */
    void addWindow(Window* window);
    void removeWindow(Window* window);
    const std::vector<Window*>& windows() const { return m_windows; }

    Clipboard* clipboard() const;
    Size primaryScreenSize() const;
    /**
     * The usable area of the display that holds the screen point, or of the
     * nearest (see Impl::displayBoundsAt); empty when unknown.
     */
    Rect displayBoundsAt(Point screenPoint) const;

    /** The caret-blink tick, every 1000 ms; the first call starts its timer. */
    Signal<>& onCursorBlinkTick();
    /** Emitted when the platform calls its notification callback. */
    Signal<>& platformNotified() { return m_platformNotified; }

    Impl& platform() const { return *m_impl; }

protected:
    Application(int argc, char** argv);

    /**
     * Called by exec once the event loop has ended, before what is still
     * posted runs and logging stops: the last moment to log, and to tell the
     * user something in a box of its own, whose modal loop runs (unless the
     * quit was unattended); a modal loop something else starts meanwhile, or
     * after, returns 0 at once. The windows still exist.
     */
    virtual void loopEnded() {}

private:
    std::shared_ptr<Impl> m_impl;
    ColorMode m_colorMode = ColorMode::Light;
    std::shared_ptr<Theme> m_theme;
    FontCollection m_fonts;
    std::unique_ptr<TextLayoutCache> m_textLayoutCache; // refers to m_fonts
    std::unique_ptr<TextResources> m_textResources;      // makes the two current for Font and the styles
    std::vector<Window*> m_windows;
    Signal<ColorMode> m_colorModeChanged;
    Signal<> m_cursorBlinkTick;
    Signal<> m_platformNotified;
    bool m_cursorBlinkStarted = false;
};

} // namespace glimra::ui
