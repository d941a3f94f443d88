#pragma once

// Writes of the settings database that another program's lock kept out (a
// second client or a backup tool holding "vantor.db"), made once it answers.

#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"

#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace glimra::ui {
class Window;
}

namespace vantor::desktop {

/**
 * Saves as saveSettings does, toast included, but keeps a write that found
 * the database locked and makes it once the database answers: tried again
 * every retryInterval, each time trying the lock once, so the window never
 * waits for it. Writes are made in the order they were asked for: while one
 * waits, those asked for later wait behind it, so an older write never lands
 * over a newer one. A write reads what it changes when it is made. A write
 * that fails for another reason (a full disk) is dropped, as saveSettings
 * drops it. UI thread.
 */
class DeferredSettingsWrites {
public:
    static constexpr std::chrono::milliseconds retryInterval {1000};

    /** `onMadeLater` (may be empty) runs each time a retry has made every write that waited. */
    explicit DeferredSettingsWrites(std::function<void()> onMadeLater = {});
    /** Tries the waiting writes once more; what the lock still keeps out is lost, and logged. */
    ~DeferredSettingsWrites();
    DeferredSettingsWrites(const DeferredSettingsWrites&) = delete;
    DeferredSettingsWrites& operator=(const DeferredSettingsWrites&) = delete;

    /** Makes `write`, which changes the settings database, now or once the writes waiting before it are made. */
    void save(glimra::ui::Window* window, const std::filesystem::path& assetsDir, const std::string& what,
              std::function<void()> write);

    bool hasWaiting() const { return !m_waiting.empty(); }

private:
    struct Waiting {
        std::string what;
        std::function<void()> write;
    };

    /** Makes the waiting writes in order, up to one the lock keeps out (kept in m_lockedOut). Whether none waits. */
    bool makeWaiting();
    void retry();

    std::function<void()> m_onMadeLater;
    std::deque<Waiting> m_waiting;
    std::exception_ptr m_lockedOut; // why the first waiting write was not made
    glimra::ui::Timer m_retryTimer;
    glimra::ui::ScopedConnection m_retryConnection;
};

} // namespace vantor::desktop
