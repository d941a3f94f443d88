/*
 * Loads a file's raw bytes and trims text without copying, so a trimmed view must not outlive the
 * string it points into.
 */
#include "desktop/rebaseFileText.h"

#include <fstream>
#include <iterator>

namespace vantor::desktop {

std::string_view trimRebaseText(std::string_view text)
{
    constexpr std::string_view whitespace = " \t\r\n";
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos)
        return {};
    // For " ab\n", first is 1 and the last match 2, giving length 2.
    return text.substr(first, text.find_last_not_of(whitespace) - first + 1);
}

std::string readRebaseFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vantor::desktop
