// Named in LD_AUDIT for a program a test starts: the dynamic loader loads it
// before the program's libraries, and its first call, before the loader maps
// them, waits until the test opens the FIFO named in VANTOR_TEST_LOADER_HOLD
// for writing. The test acts while the program is held there, before any code
// of the program has run (signals it), then lets it go. The FIFO is removed
// once passed: the program's children inherit both variables, and go on.

#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" unsigned int la_version(unsigned int version)
{
    if (const char* fifo = ::getenv("VANTOR_TEST_LOADER_HOLD"); fifo && *fifo) {
        const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC); // waits for the test to open it for writing
        if (fd >= 0) {
            ::close(fd);
            ::unlink(fifo);
        }
    }
    return version < LAV_CURRENT ? version : LAV_CURRENT;
}
