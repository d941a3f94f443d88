/*
 * Puts "Still checking…" on a status line once a wait has lasted a second, polling the UI clock
 * every 250 ms until then.
 */
#include "desktop/startPages/stillCheckingNotice.h"

#include "glimra/ui/uiClock.h"

namespace vantor::desktop {

namespace {

constexpr std::chrono::seconds noticeAfter { 1 };

} // namespace

StillCheckingNotice::StillCheckingNotice(StatusLine& line)
    : m_line(line)
{
    m_connection = m_timer.onExpired().connect([this] {
        if (glimra::ui::uiClockNow() - m_startedAt < noticeAfter)
            return;
        m_timer.stop();
        m_showing = true;
        m_line.set(StatusLine::Neutral, "Still checking…");
    });
}

StillCheckingNotice::~StillCheckingNotice() { m_timer.stop(); }

void StillCheckingNotice::start()
{
    // While the text is not up yet, a new start() begins the second again: called 0.8 s into a
    // wait, it delays the text to at least 1.8 s.
    if (m_showing)
        return;
    m_timer.stop();
    m_startedAt = glimra::ui::uiClockNow();
    m_timer.setExpirationInterval(std::chrono::milliseconds(250));
}

void StillCheckingNotice::finish()
{
    m_timer.stop();
    m_showing = false;
}

} // namespace vantor::desktop
