#include "foundation/platformShell.h"

#include "foundation/childProcess.h"
#include "glimra/common/logging.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vantor {

namespace {

// Terminal emulators tried after $TERMINAL and x-terminal-emulator; each opens
// a shell in its working folder when started without arguments.
constexpr std::string_view knownTerminals[] = {"gnome-terminal", "konsole",  "xfce4-terminal", "mate-terminal",
                                               "lxterminal",     "tilix",    "kitty",          "alacritty",
                                               "foot",           "wezterm",  "xterm"};

// Starts a helper and logs why it could not start, or how it failed later.
bool launch(std::string_view what, const std::vector<std::string>& argv, const ChildProcessOptions& options = {},
            std::function<void(int)> onFailure = {})
{
    auto started = spawnDetached(argv, options, [what = std::string(what), program = argv.at(0),
                                                 onFailure = std::move(onFailure)](int status) {
        if (status == 0)
            return;
        glimra::logWarning() << "platformShell: " << what << ": " << program << " ended with "
                             << describeWaitStatus(status);
        if (onFailure)
            onFailure(status);
    });
    if (!started) {
        glimra::logWarning() << "platformShell: " << what << ": cannot start " << argv.at(0) << ": "
                             << started.error().message();
        return false;
    }
    return true;
}

std::string lowercase(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view schemeOf(std::string_view address)
{
    auto colon = address.find(':');
    if (colon == std::string_view::npos)
        return {};
    return address.substr(0, colon);
}

} // namespace

std::string_view fileManagerName()
{
    return "File Manager";
}

std::string fileUri(const std::filesystem::path& absolutePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolutePath.native()) {
        if (std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri;
}

bool revealInFileManager(const std::filesystem::path& path)
{
    glimra::logInfo() << "platformShell: reveal " << path;
    std::filesystem::path absolute = std::filesystem::absolute(path);
    std::filesystem::path folder = absolute.has_parent_path() ? absolute.parent_path() : absolute;
    auto openFolder = [folder] { launch("reveal", {"xdg-open", folder.string()}); };

    if (!findProgram("gdbus")) {
        glimra::logInfo() << "platformShell: reveal: gdbus not found, opening the folder instead";
        return launch("reveal", {"xdg-open", folder.string()});
    }
    // A desktop without a FileManager1 service makes gdbus fail: then open the folder.
    return launch("reveal",
                  {"gdbus", "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
                   "--object-path", "/org/freedesktop/FileManager1", "--method",
                   "org.freedesktop.FileManager1.ShowItems", "['" + fileUri(absolute) + "']", ""},
                  {}, [openFolder](int) { openFolder(); });
}

bool openPath(const std::filesystem::path& path)
{
    glimra::logInfo() << "platformShell: open " << path;
    // Absolute, so that a name beginning with a dash is never read as an option.
    return launch("open", {"xdg-open", std::filesystem::absolute(path).string()});
}

bool openTerminalIn(const std::filesystem::path& folder)
{
    glimra::logInfo() << "platformShell: open terminal in " << folder;
    std::vector<std::string> candidates;
    if (const char* chosen = std::getenv("TERMINAL"); chosen && *chosen)
        candidates.emplace_back(chosen);
    candidates.emplace_back("x-terminal-emulator");
    candidates.insert(candidates.end(), std::begin(knownTerminals), std::end(knownTerminals));

    for (const auto& candidate : candidates) {
        const auto program = findProgram(candidate);
        if (!program)
            continue;
        // Absolute, so that no file in the folder is taken for the terminal once the shell is there.
        std::error_code error;
        const std::filesystem::path terminal = std::filesystem::absolute(*program, error); // asks for our folder only
        if (error)
            continue;
        // The shell changes into the folder once it runs: posix_spawn waits until its child runs its
        // program, and a folder on a share that stopped answering would hold that child, and us, before.
        const std::vector<std::string> argv {"/bin/sh", "-c", R"(cd -- "$1" && shift && exec "$@")", "sh",
                                             folder.string(), terminal.string()};
        // GIT_TERMINAL_PROMPT=0 is for our own git runs; the user's git may prompt.
        return launch("open terminal " + argv.back(), argv, {.unsetEnvironment = {"GIT_TERMINAL_PROMPT"}});
    }
    glimra::logWarning() << "platformShell: open terminal: no terminal emulator found (set TERMINAL to choose one)";
    return false;
}

bool openUrl(const std::string& address)
{
    glimra::logInfo() << "platformShell: open url " << address;
    std::string scheme = lowercase(schemeOf(address));
    if (scheme != "http" && scheme != "https" && scheme != "mailto") {
        glimra::logWarning() << "platformShell: open url: refused, only http, https and mailto addresses are opened";
        return false;
    }
    return launch("open url", {"xdg-open", address});
}

} // namespace vantor
