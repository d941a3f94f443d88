#include "update/installerFile.h"

#include "common/regularFile.h"
#include "common/uniqueFd.h"
#include "glimra/common/logging.h"
#include "update/integrity.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

// glibc 2.36 lacks the flag (Linux 6.3); older kernels refuse it, and their memfds are executable anyway.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace vantor::update {

namespace {

enum class CopyFailure { reading, writing };

/** Copies everything `from` reads into `to`; which side failed when it cannot. */
std::optional<CopyFailure> copyAll(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0)
            return std::nullopt;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return CopyFailure::reading;
        }
        if (!writeAll(to, std::string_view(buffer, static_cast<std::size_t>(count))))
            return CopyFailure::writing;
    }
}

/** An empty memory file that can be sealed and run: asked for as executable where the kernel knows the flag. */
int makeExecutableMemoryFile(InstallerFile::MemoryFileMaker makeMemoryFile)
{
    constexpr unsigned int flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
    const int file = makeMemoryFile("vantor-installer", flags | MFD_EXEC);
    if (file >= 0 || errno != EINVAL)
        return file; // EACCES: this kernel refuses executable memfds, and a copy that cannot run is no use
    return makeMemoryFile("vantor-installer", flags);
}

void logNoSealedCopy(std::string_view step)
{
    glimra::logWarning() << "InstallerFile: cannot " << step << " the sealed copy of the installer: " << std::strerror(errno);
}

/**
 * A copy of everything `staged` reads, in memory that belongs to no file
 * system path, sealed so that no one (this user, this process included) can
 * write, grow or shrink it any more.
 */
std::expected<int, InstallerFile::Problem> sealedCopyOf(int staged, InstallerFile::MemoryFileMaker makeMemoryFile)
{
    using Problem = InstallerFile::Problem;
    UniqueFd copy(makeExecutableMemoryFile(makeMemoryFile));
    if (copy.get() < 0) {
        logNoSealedCopy("create");
        return std::unexpected(Problem::NoSealedCopy);
    }
    if (const auto failure = copyAll(staged, copy.get())) {
        if (*failure == CopyFailure::reading)
            return std::unexpected(Problem::Tampered);
        logNoSealedCopy("fill");
        return std::unexpected(Problem::NoSealedCopy);
    }
    if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        logNoSealedCopy("seal");
        return std::unexpected(Problem::NoSealedCopy);
    }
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
    const std::filesystem::path& path, std::string_view expectedSha256, MemoryFileMaker makeMemoryFile)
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
    const auto copy = sealedCopyOf(staged.get(), makeMemoryFile);
    if (!copy)
        return std::unexpected(copy.error());
    InstallerFile file(*copy);
    const auto digest = sha256Descriptor(*copy);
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
