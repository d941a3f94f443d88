#include "desktop/commands/rebaseFileText.h"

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
    return name + (error.kind == RegularFileError::system ? ": " : " is ") + regularFileErrorText(error);
}

} // namespace vantor::desktop
