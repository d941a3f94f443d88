#pragma once

namespace glimra {

/**
 * Gives the calling thread an alternate signal stack unless it has one, so
 * that a crash handler installed with SA_ONSTACK can still run when this
 * thread overflows its own stack. The stack is released when the thread ends.
 * Every thread the framework or the application starts calls this first.
 * Returns false when the stack cannot be set up (the thread runs on without).
 */
bool ensureAlternateSignalStack();

} // namespace glimra
