#include "desktop/commands/rebaseFileText.h"

#include <fstream>
#include <iterator>

namespace vantor::desktop {

std::string readRebaseFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vantor::desktop
