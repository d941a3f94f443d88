/*
 * Runs the UI on top of the base application, handing most calls to a shared platform object and
 * keeping the window list, theme, text resources and cursor blink signal itself. The platform's
 * callbacks capture nothing and go through the single instance pointer, so one that arrives after
 * destruction does nothing. A colour mode change replaces the theme first, then tells the windows,
 * then the listeners. A run ends in a fixed order: the loop, the farewell, the remaining posts,
 * then logging.
 */
#include "glimra/ui/application.h"

#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace glimra::ui {

namespace {
Application* s_instance = nullptr;
constexpr std::size_t textLayoutCapacity = 2048;

std::shared_ptr<Theme> themeFor(ColorMode mode) { return mode == ColorMode::Dark ? darkTheme() : lightTheme(); }
} // namespace

Application::Application(int argc, char** argv)
    : glimra::Application(argc, argv)
    , m_impl(Impl::instance())
    , m_colorMode(m_impl->systemColorMode())
    , m_theme(themeFor(m_colorMode))
    , m_textLayoutCache(std::make_unique<TextLayoutCache>(textLayoutCapacity, m_fonts))
    , m_textResources(std::make_unique<TextResources>(m_fonts, *m_textLayoutCache))
{
    assert(!s_instance && "one UI application per process");
    s_instance = this;
    m_fonts.setFontManager(m_impl->fontManager());
    m_impl->colorModeCallback = [](ColorMode mode) {
        if (s_instance)
            s_instance->setColorMode(mode);
    };
    m_impl->notifyCallback = [] {
        if (s_instance && s_instance->m_platformNotified.hasConnections())
            s_instance->m_platformNotified.emit();
    };
}

Application::~Application()
{
    s_instance = nullptr;
    m_textResources.reset(); // puts back whatever was current before us
    // The timer's callback captures this, so it has to stop before the signal is destroyed. The
    // signal's address is the timer's key, the same one onCursorBlinkTick started it with.
    if (m_cursorBlinkStarted)
        m_impl->stopTimer(reinterpret_cast<std::uintptr_t>(&m_cursorBlinkTick));
}

Application* Application::instance() { return s_instance; }

bool Application::showSimpleMessageBox(const std::string& title, const std::string& text)
{
    std::shared_ptr<Impl> platform;
    try {
        // Fetches the platform itself and not through m_impl, so the body relies on nothing the
        // constructor set up.
        platform = Impl::instance();
    } catch (const std::logic_error&) {
        return false; // none installed
    }
    return platform->showSimpleMessageBox(title, text);
}

std::expected<int, std::error_code> Application::exec()
{
    // A failed start returns before Finish exists, so the posts are not drained and logging is not
    // shut down here.
    if (auto started = glimra::Application::exec(); !started)
        return started;
    struct Finish {
        Impl& impl;
        // Also while an exception leaves the loop: what is posted runs once, then logging stops.
        ~Finish()
        {
            impl.drainAndClosePosts();
            shutdownLogging();
        }
    } finish { *m_impl };
    auto result = m_impl->run();
    // Runs after the loop and before Finish closes the posts, so whatever loopEnded posts can
    // still run. An exception from the loop skips it.
    m_impl->runFarewell([this] { loopEnded(); });
    return result;
}

void Application::post(std::function<void()> callable) { m_impl->post(std::move(callable)); }

void Application::quit() { m_impl->quit(); }

void Application::quitUnattended() { m_impl->quitUnattended(); }

bool Application::isQuittingUnattended() const { return m_impl->isQuittingUnattended(); }

void Application::setColorMode(ColorMode mode)
{
    if (mode == m_colorMode)
        return;
    m_colorMode = mode;
    m_theme = themeFor(mode);
    // Iterates over a copy, since a window's theme handler may add or remove windows and so
    // invalidate iterators into m_windows.
    const auto windows = m_windows;
    for (Window* window : windows) {
        window->propagateThemeChanged();
        window->update();
    }
    if (m_colorModeChanged.hasConnections())
        m_colorModeChanged.emit(mode);
}

void Application::setApplicationName(const std::string& name) { m_impl->setApplicationName(name); }

int Application::runModalLoop(Window* modal) { return m_impl->runNested(modal); }

bool Application::canRunModalLoop() const { return m_impl->nestedLoopsRun(); }

void Application::exitModalLoop(int result) { m_impl->exitNested(result); }

// A null window disables them all. This walks the live list, so setEnabled must not add or remove
// windows.
void Application::disableWindowsExcept(Window* window)
{
    for (Window* w : m_windows) {
        if (w != window)
            w->setEnabled(false);
    }
}

void Application::enableAllWindows()
{
    for (Window* w : m_windows)
        w->setEnabled(true);
}

// The list borrows its pointers, so a window has to be removed before it is destroyed.
void Application::addWindow(Window* window)
{
    if (window)
        m_windows.push_back(window);
}

void Application::removeWindow(Window* window) { std::erase(m_windows, window); }

Clipboard* Application::clipboard() const { return m_impl->clipboard(); }

Size Application::primaryScreenSize() const { return m_impl->primaryScreenSize(); }

Rect Application::displayBoundsAt(Point screenPoint) const { return m_impl->displayBoundsAt(screenPoint); }

// The first request starts the timer, which then runs until the destructor stops it. Later calls
// only return the signal, and ticks without listeners emit nothing.
Signal<>& Application::onCursorBlinkTick()
{
    if (!m_cursorBlinkStarted) {
        m_cursorBlinkStarted = true;
        m_impl->startTimer(reinterpret_cast<std::uintptr_t>(&m_cursorBlinkTick), 1000, [this] {
            if (m_cursorBlinkTick.hasConnections())
                m_cursorBlinkTick.emit();
        });
    }
    return m_cursorBlinkTick;
}

} // namespace glimra::ui
