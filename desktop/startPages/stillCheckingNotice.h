#pragma once

// StillCheckingNotice: tells on a form's status line that a check of a path
// is still on its way once it has taken a second, as on a hung share, where
// the answer may never come. The answer, or the edit that drops the check,
// sets the line itself. UI thread only.

#include "desktop/startPages/formFields.h"
#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"

#include <chrono>

namespace vantor::desktop {

class StillCheckingNotice {
public:
    /** `line` must outlive the notice. */
    explicit StillCheckingNotice(StatusLine& line);
    ~StillCheckingNotice();
    StillCheckingNotice(const StillCheckingNotice&) = delete;
    StillCheckingNotice& operator=(const StillCheckingNotice&) = delete;

    /**
     * A check was asked: unless finish() comes within a second, the line says
     * "Still checking…". While it says so already, it goes on saying so.
     */
    void start();
    /** The check answered or was dropped: the line is left to the caller. */
    void finish();
    /** Whether the line was set to "Still checking…" since the last finish(). */
    bool isShowing() const { return m_showing; }

private:
    StatusLine& m_line;
    bool m_showing = false;
    std::chrono::steady_clock::time_point m_startedAt; // the UI loop's clock
    glimra::ui::Timer m_timer; // ticks share their phase with other timers of the interval: the time is measured
    glimra::ui::ScopedConnection m_connection;
};

} // namespace vantor::desktop
