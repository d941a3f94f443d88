#include "app/quitSignals.h"

#include "app/quitSignalNumbers.h"

#include "glimra/common/logging.h"
#include "glimra/common/programThread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

namespace vantor::desktop {

namespace {

/** The quit signals the process was not started with ignored. */
sigset_t quitSignalsHeard()
{
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal : quitSignalNumbers) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&taken, signal);
    }
    return taken;
}

const char* nameOf(std::uint32_t signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "a signal";
    }
}

// Written once, by the process's first code or the constructor, before any thread of ours reads them.
sigset_t blockedAtStart;
bool blocked = false;

} // namespace

void QuitSignals::blockAtProcessStart()
{
    if (blocked)
        return;
    blockedAtStart = quitSignalsHeard();
    ::pthread_sigmask(SIG_BLOCK, &blockedAtStart, nullptr);
    blocked = true;
}

QuitSignals::QuitSignals()
{
    blockAtProcessStart();
    m_taken = blockedAtStart;
    m_signals = UniqueFd(::signalfd(-1, &m_taken, SFD_CLOEXEC | SFD_NONBLOCK));
    m_stop = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    std::string failure = m_signals.get() < 0 || m_stop.get() < 0 ? std::strerror(errno) : "";
    if (failure.empty()) {
        try {
            m_thread = glimra::startThread("quit signals", [this] { takeSignals(); });
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty()) {
        // The signals end the process where it stands, as they do by default; blocked as it
        // started too, by the program that blocks them before the client's libraries load.
        glimra::logWarning() << "QuitSignals: cannot take the quit signals: " << failure;
        ::pthread_sigmask(SIG_UNBLOCK, &blockedAtStart, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    stopTaking();
}

std::shared_ptr<void> QuitSignals::handleWith(std::function<void()> onSignal)
{
    std::lock_guard lock(m_mutex);
    m_onSignal = std::move(onSignal);
    if (std::exchange(m_unhandled, false))
        m_onSignal();
    return std::shared_ptr<void>(nullptr, [this](void*) {
        std::lock_guard lock(m_mutex);
        m_onSignal = nullptr;
    });
}

void QuitSignals::takeSignals()
{
    for (;;) {
        pollfd watched[2] = { { m_signals.get(), POLLIN, 0 }, { m_stop.get(), POLLIN, 0 } };
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return;
        if (watched[1].revents != 0)
            return;
        signalfd_siginfo taken {};
        while (::read(m_signals.get(), &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) {
            glimra::logInfo() << "QuitSignals: " << nameOf(taken.ssi_signo) << " from process " << taken.ssi_pid
                              << ": quitting";
            m_anyTaken = true;
            std::lock_guard lock(m_mutex); // the handle's drop waits for a call under way
            if (m_onSignal)
                m_onSignal();
            else
                m_unhandled = true;
        }
    }
}

void QuitSignals::stopTaking()
{
    if (!m_thread.joinable())
        return;
    const std::uint64_t one = 1;
    (void)!::write(m_stop.get(), &one, sizeof one);
    m_thread.join();
}

} // namespace vantor::desktop
