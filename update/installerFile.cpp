#include "update/installerFile.h"

#include "common/uniqueFd.h"
#include "update/integrity.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vantor::update {

namespace {

bool copyAll(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (const char* at = buffer; count > 0;) {
            const ssize_t written = ::write(to, at, static_cast<std::size_t>(count));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            at += written;
            count -= written;
        }
    }
}

/**
 * A copy of everything `staged` reads, in memory that belongs to no file
 * system path, sealed so that no one (this user, this process included) can
 * write, grow or shrink it any more. -1 when it cannot be made.
 */
int sealedCopyOf(int staged)
{
    UniqueFd copy(::memfd_create("vantor-installer", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (copy.get() < 0 || !copyAll(staged, copy.get()))
        return -1;
    if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return -1;
    return copy.release();
}

} // namespace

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
    UniqueFd staged(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (staged.get() < 0)
        return std::unexpected(Problem::Missing);
    struct stat status {};
    if (::fstat(staged.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(Problem::Missing);
    ::fcntl(staged.get(), F_SETFL, ::fcntl(staged.get(), F_GETFL) & ~O_NONBLOCK);

    // The staged file stays writable by its owner: what is hashed, and later run, is a sealed copy.
    const int copy = sealedCopyOf(staged.get());
    if (copy < 0)
        return std::unexpected(Problem::Tampered);
    InstallerFile file(copy);
    const auto digest = sha256Descriptor(copy);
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
