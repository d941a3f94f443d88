// vantor-network-share: a FUSE file system that passes every call through to
// a folder, and behaves there as some network file systems do: it has no hard
// links (link fails with EPERM), rename knows no flags (RENAME_NOREPLACE fails
// with EINVAL), and an exclusive flock is granted only to a file open for
// writing (EBADF otherwise), as NFS grants it, where it is a POSIX lock.
//
//   vantor-network-share MOUNTPOINT FOLDER PARENTPID
//
// Prints "mounted" once it serves. On SIGTERM, or when PARENTPID (the test
// program) ends, it unmounts and exits. A flock is never waited for: one that
// would wait fails with EWOULDBLOCK, as one asked with LOCK_NB.

#define FUSE_USE_VERSION 34

#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int folderFd = -1; // the folder served

/** `path` ("/a/b") as a name relative to the folder served. */
std::string inFolder(const char* path)
{
    const std::string relative = path[1] == '\0' ? std::string(".") : std::string(path + 1);
    return relative;
}

int result(int returned)
{
    return returned < 0 ? -errno : 0;
}

void* onInit(fuse_conn_info* connection, fuse_config* config)
{
    config->use_ino = 1;     // the folder's inode numbers: a file replaced at its path is seen as such
    config->hard_remove = 1; // unlink removes at once, also a file still open, as the kernel does
    config->nullpath_ok = 1; // calls on such a file go by its descriptor (without a path: folders have none)
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    connection->want |= FUSE_CAP_FLOCK_LOCKS; // flock comes here, to be refused as NFS refuses it
    return nullptr;
}

int onGetattr(const char* path, struct stat* attributes, fuse_file_info* file)
{
    if (!path)
        return result(::fstat(int(file->fh), attributes));
    return result(::fstatat(folderFd, inFolder(path).c_str(), attributes, AT_SYMLINK_NOFOLLOW));
}

int onAccess(const char* path, int mode)
{
    return result(::faccessat(folderFd, inFolder(path).c_str(), mode, 0));
}

int onReadlink(const char* path, char* buffer, size_t size)
{
    const ssize_t length = ::readlinkat(folderFd, inFolder(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int onOpendir(const char* path, fuse_file_info* folder)
{
    const int fd = ::openat(folderFd, inFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    folder->fh = std::uint64_t(fd);
    return 0;
}

int onReaddir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* opened, fuse_readdir_flags)
{
    const int fd = ::dup(int(opened->fh));
    if (fd < 0)
        return -errno;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return -errno;
    }
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        struct stat attributes {};
        attributes.st_ino = entry->d_ino;
        attributes.st_mode = DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &attributes, 0, fuse_fill_dir_flags(0)))
            break;
    }
    ::closedir(folder);
    return 0;
}

int onReleasedir(const char*, fuse_file_info* folder)
{
    ::close(int(folder->fh));
    return 0;
}

int onMknod(const char* path, mode_t mode, dev_t device)
{
    return result(::mknodat(folderFd, inFolder(path).c_str(), mode, device));
}

int onMkdir(const char* path, mode_t mode)
{
    return result(::mkdirat(folderFd, inFolder(path).c_str(), mode));
}

int onUnlink(const char* path)
{
    return result(::unlinkat(folderFd, inFolder(path).c_str(), 0));
}

int onRmdir(const char* path)
{
    return result(::unlinkat(folderFd, inFolder(path).c_str(), AT_REMOVEDIR));
}

int onSymlink(const char* target, const char* path)
{
    return result(::symlinkat(target, folderFd, inFolder(path).c_str()));
}

int onRename(const char* from, const char* to, unsigned int flags)
{
    if (flags != 0)
        return -EINVAL; // no RENAME_NOREPLACE, no RENAME_EXCHANGE
    return result(::renameat(folderFd, inFolder(from).c_str(), folderFd, inFolder(to).c_str()));
}

int onLink(const char*, const char*)
{
    return -EPERM; // no hard links
}

int onChmod(const char* path, mode_t mode, fuse_file_info* file)
{
    if (!path)
        return result(::fchmod(int(file->fh), mode));
    return result(::fchmodat(folderFd, inFolder(path).c_str(), mode, 0));
}

int onChown(const char* path, uid_t user, gid_t group, fuse_file_info* file)
{
    if (!path)
        return result(::fchown(int(file->fh), user, group));
    return result(::fchownat(folderFd, inFolder(path).c_str(), user, group, AT_SYMLINK_NOFOLLOW));
}

int onTruncate(const char* path, off_t size, fuse_file_info* file)
{
    if (!path || file)
        return result(::ftruncate(int(file->fh), size));
    const int fd = ::openat(folderFd, inFolder(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int truncated = result(::ftruncate(fd, size));
    ::close(fd);
    return truncated;
}

int onUtimens(const char* path, const struct timespec times[2], fuse_file_info* file)
{
    if (!path)
        return result(::futimens(int(file->fh), times));
    return result(::utimensat(folderFd, inFolder(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int onCreate(const char* path, mode_t mode, fuse_file_info* file)
{
    const int fd = ::openat(folderFd, inFolder(path).c_str(), file->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

int onOpen(const char* path, fuse_file_info* file)
{
    const int fd = ::openat(folderFd, inFolder(path).c_str(), file->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = std::uint64_t(fd);
    return 0;
}

int onRead(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    const ssize_t count = ::pread(int(file->fh), buffer, size, offset);
    return count < 0 ? -errno : int(count);
}

int onWrite(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    const ssize_t count = ::pwrite(int(file->fh), buffer, size, offset);
    return count < 0 ? -errno : int(count);
}

int onStatfs(const char*, struct statvfs* status)
{
    return result(::fstatvfs(folderFd, status));
}

int onRelease(const char*, fuse_file_info* file)
{
    ::close(int(file->fh)); // lets go of its flock too
    return 0;
}

int onFsync(const char*, int dataOnly, fuse_file_info* file)
{
    return result(dataOnly ? ::fdatasync(int(file->fh)) : ::fsync(int(file->fh)));
}

int onFlock(const char*, fuse_file_info* file, int operation)
{
    const int fd = int(file->fh);
    if ((operation & LOCK_EX) && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
        return -EBADF; // NFS: an exclusive lock is a write lock, for a file open for writing
    return result(::flock(fd, operation | LOCK_NB));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vantor-network-share MOUNTPOINT FOLDER PARENTPID\n");
        return 2;
    }
    // Ends with the test program, which may not live to stop it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != std::atoi(argv[3]))
        return 1;
    folderFd = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    ::umask(0); // the modes asked for are already less the caller's umask

    fuse_operations operations {};
    operations.init = onInit;
    operations.getattr = onGetattr;
    operations.access = onAccess;
    operations.readlink = onReadlink;
    operations.opendir = onOpendir;
    operations.readdir = onReaddir;
    operations.releasedir = onReleasedir;
    operations.mknod = onMknod;
    operations.mkdir = onMkdir;
    operations.unlink = onUnlink;
    operations.rmdir = onRmdir;
    operations.symlink = onSymlink;
    operations.rename = onRename;
    operations.link = onLink;
    operations.chmod = onChmod;
    operations.chown = onChown;
    operations.truncate = onTruncate;
    operations.utimens = onUtimens;
    operations.create = onCreate;
    operations.open = onOpen;
    operations.read = onRead;
    operations.write = onWrite;
    operations.statfs = onStatfs;
    operations.release = onRelease;
    operations.fsync = onFsync;
    operations.flock = onFlock;
    char* arguments[] = { argv[0] };
    fuse_args fuseArguments = FUSE_ARGS_INIT(1, arguments);
    fuse* share = fuse_new(&fuseArguments, &operations, sizeof operations, nullptr);
    if (!share)
        return 1;
    if (fuse_set_signal_handlers(fuse_get_session(share)) != 0 || fuse_mount(share, argv[1]) != 0) {
        std::fprintf(stderr, "cannot mount %s\n", argv[1]);
        fuse_destroy(share);
        return 1;
    }
    std::printf("mounted\n");
    std::fflush(stdout);
    const int loop = fuse_loop(share);
    fuse_unmount(share);
    fuse_remove_signal_handlers(fuse_get_session(share));
    fuse_destroy(share);
    return loop == 0 ? 0 : 1;
}
