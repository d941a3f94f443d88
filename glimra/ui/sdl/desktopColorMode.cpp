#include "glimra/ui/sdl/desktopColorMode.h"

#include "glimra/common/capturedOutput.h"
#include "glimra/common/logging.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace glimra::ui::sdl {

namespace {

/** How long the desktop's setting may take: its settings daemon may hang, and start-up waits for it. */
constexpr std::chrono::seconds colorSchemeTimeLimit { 1 };

// What a short command printed, or nothing when it cannot be run, fails or
// takes longer than the limit. The child-process layer reaps it, also one
// that outlives the limit or closes its output and stays: this thread never
// sits in waitpid.
std::optional<std::string> readCommand(const std::vector<std::string>& argv)
{
    auto ran = runCapturingOutput(argv, colorSchemeTimeLimit);
    if (!ran || !WIFEXITED(ran->waitStatus) || WEXITSTATUS(ran->waitStatus) != 0)
        return std::nullopt;
    return std::move(ran->output);
}

} // namespace

std::optional<ColorMode> parseColorScheme(std::string_view text)
{
    if (text.find("dark") != std::string_view::npos)
        return ColorMode::Dark;
    if (text.find("light") != std::string_view::npos || text.find("default") != std::string_view::npos)
        return ColorMode::Light;
    return std::nullopt;
}

ColorMode desktopColorMode()
{
    if (const char* forced = std::getenv("VANTOR_COLOR_MODE"); forced && *forced) {
        if (auto mode = parseColorScheme(forced))
            return *mode;
        glimra::logWarning() << "desktopColorMode: ignoring VANTOR_COLOR_MODE=" << forced << " (use dark or light)";
    }
    if (auto output = readCommand({ "gsettings", "get", "org.gnome.desktop.interface", "color-scheme" })) {
        if (auto mode = parseColorScheme(*output))
            return *mode;
    }
    return ColorMode::Light;
}

} // namespace glimra::ui::sdl
