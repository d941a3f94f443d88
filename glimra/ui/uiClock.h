#pragma once

#include <chrono>

namespace glimra::ui {

/**
 * The UI loop's clock: the platform's (a test's virtual clock on the
 * offscreen backend), or the steady clock without an application. Widgets
 * that measure time between events (double clicks, toast lifetimes) read it,
 * so tests drive them without sleeping.
 */
std::chrono::steady_clock::time_point uiClockNow();

} // namespace glimra::ui
