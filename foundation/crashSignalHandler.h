#pragma once

#include <filesystem>
#include <string>

// The in-process part of crash reporting: handlers for the fatal signals that
// write one report file and then let the signal end the process as it would
// have. Everything the handler writes is prepared at installation, so that
// the handler itself only formats numbers and calls async-signal-safe functions.

namespace vantor::crash {

/**
 * Installs the handlers (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS)
 * on an alternate signal stack, so a stack overflow is reported too. A crash
 * writes "<seconds>-<pid>.crash" into `reportFolder` (through a temporary name,
 * so a half-written report is never counted); `preamble` is copied into every
 * report after the signal lines. Only one installation at a time: false when
 * one exists or the alternate stack cannot be set up.
 */
bool installCrashSignalHandler(const std::filesystem::path& reportFolder, const std::string& preamble);

/** Restores the previous handlers and the previous alternate stack. */
void uninstallCrashSignalHandler();

} // namespace vantor::crash
