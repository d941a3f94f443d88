#include "update/installerFile.h"

#include "update/integrity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vantor::update {

bool installerPresent(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status);
}

std::expected<InstallerFile, InstallerFile::Problem> InstallerFile::openVerified(
    const std::filesystem::path& path, std::string_view expectedSha256)
{
    // O_NONBLOCK: a FIFO put where the installer should be would block the open until a writer came.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return std::unexpected(Problem::Missing);
    InstallerFile file(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(Problem::Missing);
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    const auto digest = sha256Descriptor(descriptor);
    if (!digest || !digestMatches(*digest, expectedSha256))
        return std::unexpected(Problem::Tampered);
    return file;
}

InstallerFile::InstallerFile(InstallerFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

InstallerFile& InstallerFile::operator=(InstallerFile&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

InstallerFile::~InstallerFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace vantor::update
