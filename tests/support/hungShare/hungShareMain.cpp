// vantor-hung-share: a FUSE file system that stops answering one level down,
// for tests of a network share that stopped answering: every name at its root
// is a folder, and no lookup inside such a folder is ever answered.
//
//   vantor-hung-share MOUNTPOINT PARENTPID
//
// Prints "mounted" once it serves, then "lookup NAME" for every lookup it
// leaves unanswered. On SIGTERM, or when PARENTPID (the test program) ends,
// it unmounts and exits; closing its connection fails every lookup it held.

#define FUSE_USE_VERSION 34

#include <fuse_lowlevel.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Every name at the root is a folder; what is inside one is never answered.
// Each caller then waits on a folder of its own: the kernel sends one lookup
// at a time in a folder, and a second name in the same folder would wait for
// the first without ever reaching the share.
struct stat folder(fuse_ino_t inode)
{
    struct stat attributes {};
    attributes.st_ino = inode;
    attributes.st_mode = S_IFDIR | 0755;
    attributes.st_nlink = 2;
    return attributes;
}

void lookup(fuse_req_t request, fuse_ino_t parent, const char* name)
{
    if (parent == FUSE_ROOT_ID) {
        static fuse_ino_t nextInode = FUSE_ROOT_ID;
        fuse_entry_param entry {};
        entry.ino = ++nextInode;
        entry.attr = folder(entry.ino);
        entry.attr_timeout = entry.entry_timeout = 3600;
        fuse_reply_entry(request, &entry);
        return;
    }
    // Never answered: whoever asked waits in the kernel until the connection ends.
    std::printf("lookup %s\n", name);
    std::fflush(stdout);
}

void getattr(fuse_req_t request, fuse_ino_t inode, fuse_file_info*)
{
    const struct stat attributes = folder(inode);
    fuse_reply_attr(request, &attributes, 3600);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantor-hung-share MOUNTPOINT PARENTPID\n");
        return 2;
    }
    // Ends with the test program, which may not live to stop it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != std::atoi(argv[2]))
        return 1;

    fuse_lowlevel_ops operations {};
    operations.lookup = lookup;
    operations.getattr = getattr;
    char* arguments[] = { argv[0] };
    fuse_args fuseArguments = FUSE_ARGS_INIT(1, arguments);
    fuse_session* session = fuse_session_new(&fuseArguments, &operations, sizeof operations, nullptr);
    if (!session)
        return 1;
    if (fuse_set_signal_handlers(session) != 0 || fuse_session_mount(session, argv[1]) != 0) {
        std::fprintf(stderr, "cannot mount %s\n", argv[1]);
        fuse_session_destroy(session);
        return 1;
    }
    std::printf("mounted\n");
    std::fflush(stdout);
    const int result = fuse_session_loop(session);
    fuse_session_unmount(session);
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    return result == 0 ? 0 : 1;
}
