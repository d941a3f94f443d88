// Preloaded (LD_PRELOAD) into a program a test starts: its initialiser, run
// among those of the libraries, after the program's first code and before
// main, waits until the test opens the FIFO named in VANTOR_TEST_START_HOLD
// for writing. The test acts while the program is held there (signals it),
// then lets it go. The program's children get neither variable.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void holdTheStart()
{
    if (const char* fifo = ::getenv("VANTOR_TEST_START_HOLD"); fifo && *fifo) {
        const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC); // waits for the test to open it for writing
        if (fd >= 0)
            ::close(fd);
    }
    ::unsetenv("VANTOR_TEST_START_HOLD");
    ::unsetenv("LD_PRELOAD");
}

} // namespace
