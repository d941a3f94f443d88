// The `vantor` program: a static executable that blocks the quit signals
// (quitSignalNumbers) and becomes the client (`vantor-client`, beside
// it) in the same process. The client blocks them itself from its first
// code, but before that the dynamic loader maps and relocates its libraries,
// milliseconds in which a logout or a Ctrl+C would end it with the signal's
// status. A blocked signal waits across exec until the client takes it and
// quits as its Quit command does. A static program has no loader time of its
// own; a signal the caller ignores stays ignored, as exec keeps it so.

#include "app/quitSignalNumbers.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char clientName[] = "vantor-client";

// The client's path: beside this program's own file, whatever the name or folder it was started by.
bool clientPath(char (&path)[PATH_MAX])
{
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash || static_cast<size_t>(slash + 1 - path) + sizeof clientName > sizeof path)
        return false;
    std::memcpy(slash + 1, clientName, sizeof clientName);
    return true;
}

} // namespace

int main(int, char** argv)
{
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (const int signal : vantor::desktop::quitSignalNumbers)
        sigaddset(&quitSignals, signal);
    sigset_t maskAtStart;
    ::sigprocmask(SIG_BLOCK, &quitSignals, &maskAtStart);

    char path[PATH_MAX];
    errno = 0;
    if (!clientPath(path)) {
        std::fprintf(stderr, "vantor: cannot find the client: %s\n", std::strerror(errno ? errno : ENAMETOOLONG));
        return 127;
    }
    ::execv(path, argv);
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &maskAtStart, nullptr);
    std::fprintf(stderr, "vantor: cannot start %s: %s\n", path, std::strerror(error));
    return 127;
}
