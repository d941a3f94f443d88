#pragma once

// A private X server for tests that run the real client: starts Xvfb on a
// free display, starts programs on it, finds their windows, reads the screen
// and types keys through XTEST. Waits are condition waits with generous
// limits (xdotool's --sync, waitpid), never sleeps.
//
//     XvfbSession x;
//     auto client = x.start({ vantorPath }, { "XDG_DATA_HOME=..." });
//     auto window = x.waitForWindow("^Vantor$");
//     auto shot = x.screenshot(*window);
//     x.pressKeys(*window, "alt+F4");
//     EXPECT_EQ(client.wait(), 0);

#include "tests/support/backgroundProcess.h"
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace vantor::testing {

/** A screenshot: 0x00RRGGBB pixels, row after row. */
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class XvfbSession {
public:
    explicit XvfbSession(const std::filesystem::path& workFolder, std::string screen = "1280x800x24")
        : m_folder(workFolder)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        // Xvfb writes the display it took to the descriptor; keep our end and pass its end.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (m_folder / "xvfb.log").c_str(),
            O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv { "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
            "-noreset" };
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        const int failed = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed) {
            close(fds[0]);
            throw std::runtime_error("cannot start Xvfb");
        }
        std::string number;
        pollfd fd { fds[0], POLLIN, 0 };
        char c = 0;
        while (poll(&fd, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb did not report a display");
        m_display = ":" + number;
    }
    ~XvfbSession()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    const std::string& display() const { return m_display; }

    /** Starts a program on this display. */
    std::unique_ptr<BackgroundProcess> start(const std::vector<std::string>& argv, std::vector<std::string> env = {})
    {
        env.push_back("DISPLAY=" + m_display);
        return std::make_unique<BackgroundProcess>(argv, env, m_folder / ("process-" + std::to_string(++m_started)));
    }

    /** Runs a program on this display to completion. */
    ProcessResult run(std::vector<std::string> argv) { return runProcess(argv, {}, { "DISPLAY=" + m_display }); }

    /** The id of the first window whose name matches `pattern`, waiting up to 30 s for it to be mapped. */
    std::optional<std::string> waitForWindow(const std::string& pattern)
    {
        auto found = run({ "timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", pattern });
        if (found.exitCode != 0 || found.out.empty())
            return std::nullopt;
        return found.out.substr(0, found.out.find('\n'));
    }

    /** The window's top-left corner on the screen, as the X server has it ("x,y"); empty when it cannot be read. */
    std::string windowPosition(const std::string& window) { return windowGeometry(window, "X", ",", "Y"); }

    /** The window's size as the X server has it ("widthxheight"); empty when it cannot be read. */
    std::string windowSize(const std::string& window) { return windowGeometry(window, "WIDTH", "x", "HEIGHT"); }

    /** Focuses the window and types the keys through XTEST ("alt+F4"). */
    bool pressKeys(const std::string& window, const std::string& keys)
    {
        return run({ "xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers", keys }).exitCode == 0;
    }

    /** The window's contents as the X server shows them (xwd, ZPixmap, 24 or 32 bits). */
    std::optional<Screenshot> screenshot(const std::string& window)
    {
        const auto file = m_folder / "screenshot.xwd";
        auto result = run({ "xwd", "-silent", "-id", window, "-out", file.string() });
        if (result.exitCode != 0) {
            lastError = "xwd: " + result.err;
            return std::nullopt;
        }
        std::ifstream in(file, std::ios::binary);
        const std::string data { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        auto shot = parseXwd(data);
        if (!shot)
            lastError = "unreadable xwd file of " + std::to_string(data.size()) + " bytes";
        return shot;
    }

    /** Why the last screenshot failed. */
    std::string lastError;

private:
    /** Two values of xdotool's geometry of the window, joined by `separator`. */
    std::string windowGeometry(const std::string& window, const std::string& first, const std::string& separator,
        const std::string& second)
    {
        const auto shell = run({ "xdotool", "getwindowgeometry", "--shell", window });
        const auto value = [&](const std::string& name) {
            const auto at = shell.out.find("\n" + name + "=");
            if (at == std::string::npos)
                return std::string();
            const auto start = at + name.size() + 2;
            return shell.out.substr(start, shell.out.find('\n', start) - start);
        };
        return shell.exitCode == 0 ? value(first) + separator + value(second) : std::string();
    }

    static std::uint32_t field(const std::string& data, std::size_t index)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(data[index * 4 + i]); // the header is big-endian
        return v;
    }
    static std::optional<Screenshot> parseXwd(const std::string& data)
    {
        if (data.size() < 100)
            return std::nullopt;
        const std::uint32_t headerSize = field(data, 0);
        const std::uint32_t width = field(data, 4);
        const std::uint32_t height = field(data, 5);
        const std::uint32_t byteOrder = field(data, 7); // 0 LSBFirst
        const std::uint32_t bitsPerPixel = field(data, 11);
        const std::uint32_t bytesPerLine = field(data, 12);
        const std::uint32_t colors = field(data, 19);
        const std::size_t start = headerSize + colors * 12;
        // 24 bits: what xwd writes of a window that others of another visual lie over.
        const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
        if ((bitsPerPixel != 32 && bitsPerPixel != 24) || bytesPerLine < width * bytesPerPixel
            || data.size() < start + static_cast<std::size_t>(bytesPerLine) * height)
            return std::nullopt;
        Screenshot shot { static_cast<int>(width), static_cast<int>(height), {} };
        shot.pixels.reserve(static_cast<std::size_t>(width) * height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const auto* p
                    = reinterpret_cast<const unsigned char*>(data.data() + start + y * bytesPerLine + x * bytesPerPixel);
                const unsigned char* last = p + bytesPerPixel - 1;
                const std::uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (last[0] | last[-1] << 8 | last[-2] << 16);
                shot.pixels.push_back(v & 0xffffff);
            }
        }
        return shot;
    }

    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    std::string m_display;
    int m_started = 0;
};

} // namespace vantor::testing
