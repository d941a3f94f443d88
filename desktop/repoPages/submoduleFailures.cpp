/*
 * Turns git's output into a list of failed submodules, each with one reason. onLine() must get the
 * lines in git's order, because an error line that names no submodule is held in m_firstError
 * until a closing line claims it as its reason. message() joins what was collected.
 */
#include "desktop/repoPages/submoduleFailures.h"

#include "common/isolatedName.h"
#include "desktop/git/gitOutputParsers.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

namespace vantor::desktop {

namespace {

/** The quoted path after "submodule path '" in one of git's messages; nothing when there is none. */
std::optional<std::string_view> submodulePathIn(std::string_view text)
{
    static constexpr std::string_view marker = "submodule path '";
    const auto start = text.find(marker);
    if (start == std::string_view::npos)
        return std::nullopt;
    // For "clone of 'u' into submodule path '/c/lib' failed" this gives /c/lib, without the
    // quotes.
    const auto from = start + marker.size();
    const auto end = text.find('\'', from);
    if (end == std::string_view::npos)
        return std::nullopt;
    return text.substr(from, end - from);
}

} // namespace

SubmoduleFailures::SubmoduleFailures(std::filesystem::path cloneFolder)
    : m_cloneFolder(std::move(cloneFolder))
{
}

void SubmoduleFailures::onLine(std::string_view line)
{
    if (line.find("registered for path") != std::string_view::npos) {
        m_submodulesReached = true;
        return;
    }
    if (!isGitErrorLine(line))
        return;
    std::string text = stripGitErrorPrefix(line);
    const auto path = submodulePathIn(text);
    if (!path) {
        if (m_firstError.empty())
            m_firstError = std::move(text);
        return;
    }
    m_submodulesReached = true;
    std::string shown = displayPath(*path);
    const bool closingLine = text.starts_with("clone of '") && !m_firstError.empty();
    // After "repository 'u' does not exist", the closing "clone of 'u' into submodule path
    // '/c/lib' failed" records the first text for lib. Any other line naming a submodule is its
    // own reason.
    std::string reason = closingLine ? std::exchange(m_firstError, {}) : std::move(text);
    // Cleared also when the held line was not used, so it cannot pass for the reason of the next
    // submodule.
    m_firstError.clear();
    // Compared in the shown form, so a full path and a path within the clone count as the same
    // submodule.
    const bool told = std::ranges::any_of(m_failures, [&](const Failure& failure) { return failure.path == shown; });
    if (!told)
        m_failures.push_back({ std::move(shown), std::move(reason) });
}

std::string SubmoduleFailures::message() const
{
    std::string text;
    for (const Failure& failure : m_failures) {
        if (!text.empty())
            text += "; ";
        text += "submodule '" + isolatedName(failure.path) + "' failed: " + failure.reason;
    }
    return text;
}

std::string SubmoduleFailures::displayPath(std::string_view path) const
{
    // git names a submodule it clones by its full path, and one it checks out by its path in the clone.
    const std::filesystem::path given(path);
    if (!given.is_absolute())
        return std::string(path);
    std::error_code error;
    // git may spell the clone's folder with its links resolved.
    for (const auto& folder : { m_cloneFolder, std::filesystem::weakly_canonical(m_cloneFolder, error) }) {
        // Below /c, /c/ext/lib becomes ext/lib, while /d/lib becomes ../d/lib and is rejected by
        // its first part. If resolving the folder failed, the second base is empty, the result is
        // empty too, and the path is told as git gave it.
        const auto relative = given.lexically_relative(folder);
        if (!relative.empty() && *relative.begin() != "..")
            return relative.string();
    }
    return std::string(path);
}

} // namespace vantor::desktop
