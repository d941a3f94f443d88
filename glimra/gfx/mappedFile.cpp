/*
 * Maps a whole regular file read-only and unmaps it when the last shared owner goes.
 */
#include "glimra/gfx/mappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimra::gfx {

std::shared_ptr<MappedFile> MappedFile::open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::shared_ptr<MappedFile> file;
    struct stat info {};
    // An empty file is refused here because mmap fails on a zero length.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* data = mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data != MAP_FAILED)
            file.reset(new MappedFile(static_cast<const std::uint8_t*>(data), std::size_t(info.st_size)));
    }
    ::close(fd);
    // The mapping outlives the descriptor, so closing it above is fine. Still null if a step
    // failed.
    return file;
}

MappedFile::~MappedFile() { munmap(const_cast<std::uint8_t*>(m_data), m_size); }

} // namespace glimra::gfx
