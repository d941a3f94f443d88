/*
 * Mounts a tmpfs of limited size in a fresh temporary folder and uses it up through one filler
 * file, whose removal gives the blocks back. When mkdtemp or the mount fails, the reason is kept
 * for the test to read, and the destructor undoes just the steps that succeeded. Filling needs a
 * mounted disk, as the filler would otherwise land in an ordinary folder.
 */
#include "tests/support/smallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vantor::testing {

namespace {

constexpr const char* fillerName = ".filler";

} // namespace

SmallDisk::SmallDisk(std::size_t bytes)
{
    std::string folder = (std::filesystem::temp_directory_path() / "vantor-small-disk-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        m_unavailable = std::string("cannot make a folder for a small disk: ") + std::strerror(errno);
        return;
    }
    m_folder = folder;
    m_mountPoint = m_folder / "mount";
    std::filesystem::create_directory(m_mountPoint);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", m_mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        m_unavailable = std::string("no file system can be mounted here: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // Detaching works even while files there are still open, and it must come before the folder is
    // removed.
    if (m_mounted)
        ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored); // empty once unmounted
    }
}

void SmallDisk::fill(std::size_t room)
{
    const int fd = ::open((m_mountPoint / fillerName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Smaller and smaller pieces, down to a byte: the last block taken is taken whole.
    const std::vector<char> piece(std::size_t(1) << 16, 'f');
    for (std::size_t size = piece.size(); size > 0; size /= 2) {
        while (::write(fd, piece.data(), size) == ssize_t(size)) {
        }
    }
    // A filler of 8388608 bytes with a room of 4096 is cut to 8384512; a room as large as the
    // filler or larger empties it.
    if (const off_t taken = ::lseek(fd, 0, SEEK_END); room > 0 && taken >= 0)
        (void)::ftruncate(fd, taken > off_t(room) ? taken - off_t(room) : 0);
    ::close(fd);
}

void SmallDisk::free()
{
    ::unlink((m_mountPoint / fillerName).c_str());
}

} // namespace vantor::testing
