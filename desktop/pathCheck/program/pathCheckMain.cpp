// vantor-path-check: answers one question about a path for the client, which
// runs it as a child process. On a share that stopped answering it is this
// program that waits in the kernel, not a thread of the client: the client
// lets it go and goes on, and quits whenever the user asks.
//
//   vantor-path-check entry|working-tree PATH
//
// Prints the report (desktop/pathCheck/pathReport.h) and exits with 0; a
// wrong call exits with 2. It walks the path first and writes on its standard
// error which file system each step reaches (common/pathCheckProgress.h): a
// check the kernel holds is then known to wait on that file system, also
// where a link has led the path onto a share. Run with VANTOR_PATH_CHECK_PACED
// set, it waits after each such record for its asker's go-ahead on its
// standard input, and exits with 1 without asking anything more when none
// comes.

#include "common/pathCheckProgress.h"
#include "desktop/pathCheck/pathReport.h"
#include "desktop/pathCheck/pathWalk.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const auto question = argc == 3 ? vantor::desktop::pathQuestionNamed(argv[1]) : std::nullopt;
    if (!question) {
        std::fprintf(stderr, "usage: vantor-path-check entry|working-tree PATH\n");
        return 2;
    }
    const bool paced = std::getenv(vantor::pathCheckPacedVariable) != nullptr;
    if (!vantor::desktop::walkPath(argv[2], STDERR_FILENO, paced ? STDIN_FILENO : -1))
        return 1;
    const std::string report = vantor::desktop::encodePathReport(vantor::desktop::examinePath(argv[2], *question));
    const bool written = std::fwrite(report.data(), 1, report.size(), stdout) == report.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
