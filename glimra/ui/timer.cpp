/*
 * Registers a periodic callback with the application's platform under a key made from the timer's
 * own address, so stop() can withdraw it by that key alone.
 */
#include "glimra/ui/timer.h"

#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"

namespace glimra::ui {

namespace {
std::uint64_t keyOf(const Timer* timer) { return reinterpret_cast<std::uintptr_t>(timer); }
} // namespace

Timer::Timer(std::chrono::milliseconds interval) { setExpirationInterval(interval); }

Timer::~Timer() { stop(); }

void Timer::setExpirationInterval(std::chrono::milliseconds interval)
{
    // A running timer keeps its interval, so no second registration gathers under its key.
    if (m_active)
        return;
    auto* app = Application::instance();
    if (!app)
        return;
    app->platform().startTimer(keyOf(this), static_cast<std::uint64_t>(interval.count()), [this] {
        if (m_expired.hasConnections())
            m_expired.emit();
    });
    m_active = true;
}

void Timer::stop()
{
    if (!m_active)
        return;
    if (auto* app = Application::instance())
        app->platform().stopTimer(keyOf(this));
    m_active = false;
}

} // namespace glimra::ui
