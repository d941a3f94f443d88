/*
 * Keeps settings writes that a database lock turned away and replays them in order. save() first
 * drains the queue and runs the new write only if nothing is left waiting; a lock failure puts it
 * at the back and starts the timer, whose expiry drains the queue again. makeWaiting() keeps the
 * shared state in step: when it returns true the queue is empty, the stored failure null and the
 * timer stopped.
 */
#include "desktop/kit/deferredSettingsWrites.h"

#include "desktop/kit/settingsWrite.h"
#include "foundation/settingsStore.h"
#include "glimra/common/logging.h"

#include <stdexcept>

namespace vantor::desktop {

namespace {

/** Runs `write`; the failure it threw, or null once it is made. */
std::exception_ptr attempt(const std::function<void()>& write)
{
    try {
        write();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// Rethrows to give `use` a reference to the exception. `failure` must not be null: rethrowing a
// null pointer is undefined.
template<typename Use>
void withFailure(std::exception_ptr failure, Use use)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        use(error);
    } catch (...) {
        use(std::runtime_error("unknown failure"));
    }
}

bool isLockFailure(std::exception_ptr failure)
{
    bool locked = false;
    withFailure(failure, [&](const std::exception& error) { locked = vantor::SettingsStore::isLockFailure(error); });
    return locked;
}

} // namespace

DeferredSettingsWrites::DeferredSettingsWrites(std::function<void()> onMadeLater)
    : m_onMadeLater(std::move(onMadeLater))
{
    m_retryConnection = m_retryTimer.onExpired().connect([this] { retry(); });
}

DeferredSettingsWrites::~DeferredSettingsWrites()
{
    m_retryTimer.stop();
    // The cap stays in force to the end of the destructor. makeWaiting() is called directly, not
    // through retry(), so m_onMadeLater does not run during destruction.
    vantor::SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
    makeWaiting();
    for (const Waiting& lost : m_waiting)
        glimra::logWarning() << "settings: " << lost.what << " was never saved: the database stayed locked";
}

void DeferredSettingsWrites::save(glimra::ui::Window* window, const std::filesystem::path& assetsDir,
                                  const std::string& what, std::function<void()> write)
{
    // While older writes are still locked out the new one is not tried: it takes over their lock
    // failure, so it is reported and queued behind them.
    const std::exception_ptr failure = makeWaiting() ? attempt(write) : m_lockedOut;
    if (!failure)
        return;
    withFailure(failure, [&](const std::exception& error) { tellSettingsNotSaved(window, assetsDir, what, error); });
    if (!isLockFailure(failure))
        return;
    m_lockedOut = failure;
    m_waiting.push_back({ what, std::move(write) });
    if (!m_retryTimer.isActive())
        m_retryTimer.setExpirationInterval(retryInterval);
}

bool DeferredSettingsWrites::makeWaiting()
{
    while (!m_waiting.empty()) {
        // Refers into the deque, so it must not be used after pop_front().
        const Waiting& first = m_waiting.front();
        const std::exception_ptr failure = attempt(first.write);
        if (failure && isLockFailure(failure)) {
            m_lockedOut = failure;
            return false;
        }
        if (failure) {
            withFailure(failure, [&](const std::exception& error) {
                glimra::logWarning() << "settings: " << first.what << " was not saved: " << error.what();
            });
        } else {
            glimra::logInfo() << "settings: " << first.what << " saved once the database answered";
        }
        // Reached after success and after a failure other than the lock, so a write that cannot
        // succeed does not block those behind it.
        m_waiting.pop_front();
    }
    m_lockedOut = nullptr;
    m_retryTimer.stop();
    return true;
}

void DeferredSettingsWrites::retry()
{
    // The lock is tried once: a frame never waits for it.
    vantor::SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
    if (makeWaiting() && m_onMadeLater)
        m_onMadeLater();
}

} // namespace vantor::desktop
