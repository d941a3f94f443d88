#include "desktop/commands/rebaseFileText.h"

#include <cstring>

namespace vantor::desktop {

namespace {

// git's own state files are small; a todo list of a million steps stays well below this.
constexpr std::size_t rebaseFileLimit = 256 * 1024 * 1024;

} // namespace

std::expected<std::string, RegularFileError> readRebaseFile(const std::filesystem::path& path)
{
    return readRegularFile(path, rebaseFileLimit);
}

std::string rebaseFileErrorText(const std::string& name, const RegularFileError& error)
{
    switch (error.kind) {
    case RegularFileError::notRegular:
        return name + " is " + fileTypeText(error.type) + ", not a regular file";
    case RegularFileError::tooLarge:
        return name + " is larger than " + std::to_string(rebaseFileLimit / (1024 * 1024)) + " MiB";
    case RegularFileError::system:
        break;
    }
    return name + ": " + std::strerror(error.number);
}

} // namespace vantor::desktop
