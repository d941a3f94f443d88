#pragma once

// The threads of the program. Each one is named (ps, gdb and crash reports
// show the name) and gets an alternate signal stack before its work runs, so
// that a stack overflow on it still leaves a crash report: the crash handler
// runs on that stack, as the overflowed one has no room left. Every thread the
// program starts comes from startThread; a thread that a library starts for
// us calls enterProgramThread first (the log backend's does).

#include <functional>
#include <string>
#include <thread>

namespace glimra {

/** Makes the calling thread one of the program's: named `name` (15 bytes shown), with an alternate signal stack. */
void enterProgramThread(const std::string& name);

/** Starts a thread that runs `body` after enterProgramThread(name). */
std::thread startThread(std::string name, std::function<void()> body);

} // namespace glimra
