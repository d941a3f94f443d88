#pragma once

#include <sys/mman.h>

#include <expected>
#include <filesystem>
#include <string_view>

namespace vantor::update {

/** The staged installer is there (its status can be read, following links). */
bool installerPresent(const std::filesystem::path& path);

/**
 * A staged installer proven against its digest. The staged file stays
 * writable by its owner, so what is hashed is a private copy of it in sealed
 * memory (a memfd that no one, this process included, can write, grow or
 * shrink); that copy's descriptor is what gets launched, so the bytes that run
 * are the bytes that were hashed, whatever happens to the staged file
 * afterwards. Owns the descriptor; movable, not copyable.
 */
class InstallerFile {
public:
    enum class Problem {
        Missing,  // cannot be opened, or is not a regular file (links are not followed)
        Tampered, // cannot be read to its end, or its digest differs
        // The sealed copy cannot be made (no memfd or no sealing on this kernel, no
        // descriptor or memory left, executable memfds refused). The staged file is
        // not at fault: keep it and try again later.
        NoSealedCopy,
    };

    /** Makes the anonymous memory file the copy lives in, as memfd_create does: -1 and errno on failure. */
    using MemoryFileMaker = int (*)(const char* name, unsigned int flags);

    static std::expected<InstallerFile, Problem> openVerified(const std::filesystem::path& path,
        std::string_view expectedSha256, MemoryFileMaker makeMemoryFile = ::memfd_create);

    InstallerFile(InstallerFile&& other) noexcept;
    InstallerFile& operator=(InstallerFile&& other) noexcept;
    ~InstallerFile();

    /** The sealed copy, read-only for everyone; launch it as /proc/self/fd/N or with fexecve. */
    int descriptor() const { return m_descriptor; }

private:
    explicit InstallerFile(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    int m_descriptor = -1;
};

} // namespace vantor::update
