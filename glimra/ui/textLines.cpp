#include "glimra/ui/textLines.h"

namespace glimra::ui {

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    auto add = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
    };
    std::size_t start = 0;
    for (std::size_t feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n', start)) {
        add(text.substr(start, feed - start));
        start = feed + 1;
    }
    add(text.substr(start));
    return lines;
}

} // namespace glimra::ui
