#include "common/regularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {

std::expected<std::string, RegularFileError> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(RegularFileError { RegularFileError::system, errno });
    const auto fail = [fd](RegularFileError error) {
        ::close(fd);
        return std::unexpected(error);
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail({ RegularFileError::system, errno });
    if (!S_ISREG(info.st_mode))
        return fail({ RegularFileError::notRegular, 0 });
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail({ RegularFileError::system, errno });
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
        if (text.size() > maxBytes)
            return fail({ RegularFileError::tooLarge, 0 });
    }
    ::close(fd);
    return text;
}

} // namespace vantor
