#pragma once
// The signals that ask the client to quit: a logout or a shutdown, a closed
// terminal, Ctrl+C. Shared by the program the user starts, which blocks them
// before the client's libraries load, and by the client, which takes them.
#include <csignal>

namespace vantor::desktop {

inline constexpr int quitSignalNumbers[] = { SIGTERM, SIGHUP, SIGINT };

} // namespace vantor::desktop
