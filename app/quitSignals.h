#pragma once

// QuitSignals: SIGTERM, SIGHUP and SIGINT (a logout or a shutdown, a closed
// terminal, Ctrl+C) ask the client to quit as its Quit command does, rather
// than end it where it stands: that would leave its git runs going and save
// nothing that quitting saves. The signals are blocked in every thread, from
// the process's first code on (blockAtProcessStart), and taken by a thread of
// their own from a signalfd, so no code of ours runs in a signal handler. A
// signal the client was started with ignored (nohup's SIGHUP) stays ignored.
// Children get every signal unblocked and at its default (launchProcess).

#include "common/uniqueFd.h"

#include <signal.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vantor::desktop {

class QuitSignals {
public:
    /**
     * Blocks the signals in the calling thread, and so in every thread it
     * starts from then on. The process's first code calls it, before the
     * initialisers of every library and of the program, one of which may
     * start a thread: a signal that comes from then on waits to be taken,
     * where it would end the process. Once only; the constructor calls it
     * when nothing did.
     */
    static void blockAtProcessStart();

    /**
     * Blocks the signals, unless blockAtProcessStart did, and starts the
     * thread that takes them, those that came meanwhile first. Construct it
     * before any thread starts that the process's first code did not block
     * them in: that one would still take a signal, and the process would end
     * of it.
     */
    QuitSignals();
    /** Stops taking them. They stay blocked: one that comes as the process ends changes nothing. */
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    /**
     * Until the returned handle is dropped, each signal taken calls `onSignal`
     * on the taking thread (keep it short: nothing there may wait for the
     * UI). One taken while nothing handled them calls it now, on the calling
     * thread.
     */
    [[nodiscard]] std::shared_ptr<void> handleWith(std::function<void()> onSignal);

    /** Whether a signal has been taken, handled or not. Any thread. */
    bool anyTaken() const { return m_anyTaken; }

private:
    void takeSignals();
    void stopTaking();

    sigset_t m_taken;
    UniqueFd m_signals; // a signalfd of m_taken
    UniqueFd m_stop;    // an eventfd that ends the taking thread
    std::mutex m_mutex;
    std::function<void()> m_onSignal; // under m_mutex
    bool m_unhandled = false;         // under m_mutex: a signal came while none handled them
    std::atomic<bool> m_anyTaken = false;
    std::thread m_thread;
};

} // namespace vantor::desktop
