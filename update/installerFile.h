#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

namespace vantor::update {

/** The staged installer is there (its status can be read, following links). */
bool installerPresent(const std::filesystem::path& path);

/**
 * A staged installer opened read-only and proven against its digest. The open
 * descriptor is what gets launched, so the bytes that ran are the bytes that
 * were hashed. Owns the descriptor; movable, not copyable.
 */
class InstallerFile {
public:
    enum class Problem {
        Missing,  // cannot be opened, or is not a regular file (links are not followed)
        Tampered, // cannot be read to its end, or its digest differs
    };

    static std::expected<InstallerFile, Problem> openVerified(
        const std::filesystem::path& path, std::string_view expectedSha256);

    InstallerFile(InstallerFile&& other) noexcept;
    InstallerFile& operator=(InstallerFile&& other) noexcept;
    ~InstallerFile();

    int descriptor() const { return m_descriptor; }

private:
    explicit InstallerFile(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    int m_descriptor = -1;
};

} // namespace vantor::update
