#include "common/pathCheckProgress.h"

#include <charconv>

namespace vantor {

namespace {

template<typename Number>
std::optional<Number> number(std::string_view text)
{
    Number value {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<PathCheckProgress> parseRecord(std::string_view line)
{
    constexpr std::string_view start = "mount ";
    if (!line.starts_with(start))
        return std::nullopt;
    line.remove_prefix(start.size());
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    const auto mountId = number<std::uint64_t>(line.substr(0, blank));
    const auto placeLength = number<std::size_t>(line.substr(blank + 1));
    if (!mountId || !placeLength)
        return std::nullopt;
    return PathCheckProgress { *mountId, *placeLength };
}

} // namespace

std::string encodePathCheckProgress(const PathCheckProgress& progress)
{
    return "mount " + std::to_string(progress.mountId) + " " + std::to_string(progress.placeLength) + "\n";
}

std::optional<PathCheckProgress> lastPathCheckProgress(std::string_view written)
{
    // Only lines that ended count: a record cut short by a kill says nothing.
    std::size_t end = written.rfind('\n');
    while (end != std::string_view::npos) {
        const std::size_t start = end == 0 ? std::string_view::npos : written.rfind('\n', end - 1);
        const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
        if (auto record = parseRecord(written.substr(from, end - from)))
            return record;
        if (start == std::string_view::npos)
            break;
        end = start;
    }
    return std::nullopt;
}

} // namespace vantor
