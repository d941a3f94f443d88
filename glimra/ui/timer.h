#pragma once

#include "glimra/common/signal.h"

#include <chrono>

namespace glimra::ui {

/**
 * A periodic UI-thread timer with an expiry signal.
 *
 *     m_debounce.stop();                          // restart: stop, then set
 *     m_debounce.setExpirationInterval(300ms);
 *
 * setExpirationInterval is ignored while the timer runs. A timer must be
 * stopped and destroyed while the application exists.
 */
class Timer {
public:
    Timer() = default;
    /** Starts at once. */
    explicit Timer(std::chrono::milliseconds interval);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void setExpirationInterval(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_active; }

    Signal<>& onExpired() { return m_expired; }

private:
    Signal<> m_expired;
    bool m_active = false;
};

} // namespace glimra::ui
