#include "glimra/common/alternateSignalStack.h"

#include <csignal>
#include <cstddef>
#include <memory>

namespace glimra {

namespace {

// Room for the crash handler's report writing and backtrace.
constexpr std::size_t stackSize = 256 * 1024;

/** Owns one thread's stack; disables it before freeing it when the thread ends. */
class ThreadStack {
public:
    bool install()
    {
        if (m_memory)
            return true;
        auto memory = std::make_unique<char[]>(stackSize);
        stack_t stack {};
        stack.ss_sp = memory.get();
        stack.ss_size = stackSize;
        if (::sigaltstack(&stack, nullptr) != 0)
            return false;
        m_memory = std::move(memory);
        return true;
    }

    ~ThreadStack()
    {
        if (!m_memory)
            return;
        stack_t current {};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_memory.get()) {
            stack_t disabled {};
            disabled.ss_flags = SS_DISABLE;
            ::sigaltstack(&disabled, nullptr);
        }
    }

private:
    std::unique_ptr<char[]> m_memory;
};

} // namespace

bool ensureAlternateSignalStack()
{
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return true; // the thread has one already (the main thread's crash handler)
    thread_local ThreadStack stack;
    return stack.install();
}

} // namespace glimra
