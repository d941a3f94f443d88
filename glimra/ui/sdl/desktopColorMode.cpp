#include "glimra/ui/sdl/desktopColorMode.h"

#include "glimra/common/logging.h"
#include "glimra/common/processLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace glimra::ui::sdl {

namespace {

// Runs a short command and returns what it printed, or nothing when it can't
// be run or takes longer than a second (the desktop's settings daemon may hang).
std::optional<std::string> readCommand(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    LaunchOptions options;
    options.searchPath = true;
    options.standardOutput = pipeFds[1];
    auto launched = launchProcess(argv, options);
    close(pipeFds[1]);
    if (!launched) {
        close(pipeFds[0]);
        return std::nullopt;
    }
    const pid_t child = *launched;

    std::string output;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - std::chrono::steady_clock::now());
        pollfd fd { pipeFds[0], POLLIN, 0 };
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            timedOut = true;
            break;
        }
        std::array<char, 256> buffer;
        const ssize_t n = read(pipeFds[0], buffer.data(), buffer.size());
        if (n <= 0)
            break;
        output.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    if (timedOut)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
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
