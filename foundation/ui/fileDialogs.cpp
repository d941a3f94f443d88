#include "foundation/ui/fileDialogs.h"

#include "foundation/applicationPaths.h"
#include "foundation/childProcess.h"
#include "glimra/common/logging.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/window.h"

#include <sys/wait.h>

#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

namespace vantor {

namespace {

enum class Chooser { openFiles, pickFolders, saveFile };

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : std::string(separator)) + part;
    return out;
}

std::optional<std::filesystem::path> existingFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
        return folder;
    return std::nullopt;
}

std::vector<std::string> zenityArguments(const std::string& program, Chooser chooser, const FileDialogOptions& options)
{
    std::vector<std::string> argv = {program, "--file-selection"};
    if (chooser == Chooser::pickFolders)
        argv.emplace_back("--directory");
    if (chooser == Chooser::saveFile) {
        argv.emplace_back("--save");
        argv.emplace_back("--confirm-overwrite");
    }
    if (options.allowMultiple && chooser != Chooser::saveFile) {
        argv.emplace_back("--multiple");
        argv.emplace_back("--separator=\n"); // the default "|" can occur in file names
    }
    if (!options.title.empty())
        argv.push_back("--title=" + options.title);
    auto folder = existingFolder(options.initialDirectory);
    if (chooser == Chooser::saveFile && !options.defaultFileName.empty())
        argv.push_back("--filename=" + (folder ? (*folder / options.defaultFileName).string() : options.defaultFileName));
    else if (folder)
        argv.push_back("--filename=" + folder->string() + "/");
    for (const auto& filter : options.filters)
        argv.push_back("--file-filter=" + filter.name + " | " + joined(filter.patterns, " "));
    return argv;
}

std::vector<std::string> kdialogArguments(const std::string& program, Chooser chooser, const FileDialogOptions& options)
{
    std::filesystem::path start = existingFolder(options.initialDirectory).value_or(homeDirectory());
    std::vector<std::string> argv = {program};
    switch (chooser) {
    case Chooser::openFiles:
        argv.insert(argv.end(), {"--getopenfilename", start.string()});
        break;
    case Chooser::pickFolders:
        argv.insert(argv.end(), {"--getexistingdirectory", start.string()});
        break;
    case Chooser::saveFile:
        argv.insert(argv.end(), {"--getsavefilename", (start / options.defaultFileName).string()});
        break;
    }
    if (chooser != Chooser::pickFolders && !options.filters.empty()) {
        std::vector<std::string> filters;
        for (const auto& filter : options.filters)
            filters.push_back(joined(filter.patterns, " ") + '|' + filter.name);
        argv.push_back(joined(filters, "\n"));
    }
    if (options.allowMultiple && chooser == Chooser::openFiles)
        argv.insert(argv.end(), {"--multiple", "--separate-output"});
    if (!options.title.empty())
        argv.insert(argv.end(), {"--title", options.title});
    return argv;
}

using ChooserOutcome = std::expected<CapturedOutput, std::error_code>;

/** One chooser's answer on its way from the reaper's thread to the UI thread. */
struct ChooserRun {
    std::mutex mutex;
    bool abandoned = false;               // the call has returned: set on the UI thread, under the mutex
    std::optional<CapturedOutput> answer; // UI thread only
};

// The chooser runs beside the UI thread, which turns a nested loop meanwhile,
// so every window keeps painting and timers keep firing; the owner takes no
// input until the chooser answers: when it exits, or shortly after when
// something it started keeps its output open (that is then ended). A quit ends the chooser and returns at once:
// its window must not outlive ours, nor hold ours up. Without a running
// application (tests of the arguments, tools) the call simply blocks.
ChooserOutcome runWhileTheLoopTurns(const std::vector<std::string>& argv, glimra::ui::Window* owner)
{
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return runCapturingOutput(argv);
    // The application quits: nobody is there to choose, and our window may be gone already.
    if (!app->canRunModalLoop())
        return std::unexpected(std::make_error_code(std::errc::operation_canceled));
    auto run = std::make_shared<ChooserRun>();
    auto chooser = startCapturingOutput(argv, [run, app](CapturedOutput output) {
        std::lock_guard lock(run->mutex);
        if (run->abandoned)
            return; // the application may be gone already
        app->post([run, app, output = std::move(output)]() mutable {
            if (run->abandoned)
                return;
            run->answer = std::move(output);
            app->exitModalLoop(0);
        });
    });
    if (!chooser)
        return std::unexpected(chooser.error());
    if (owner)
        owner->setEnabled(false);
    while (!run->answer && !app->platform().isQuitting())
        app->runModalLoop(owner);
    if (owner) {
        owner->setEnabled(true);
        owner->activate(); // the chooser had the keyboard; nobody else may hand it back
    }
    {
        // Also after an answer: the reaper's thread may still be inside post(), waking the loop,
        // when the answer runs here; the application must outlive that.
        std::lock_guard lock(run->mutex);
        run->abandoned = true;
    }
    if (!run->answer) {
        killProcessGroup(*chooser);
        return std::unexpected(std::make_error_code(std::errc::operation_canceled));
    }
    // An answer while the chooser's output is still open came after a grace: end what holds it.
    killProcessGroup(*chooser);
    return std::move(*run->answer);
}

void tellTheUser(glimra::ui::Window* owner, const std::string& text)
{
    if (owner)
        glimra::ui::MessageBox::showModal(owner, "Cannot Choose a File", text, glimra::ui::MessageBox::Buttons::Ok);
}

std::vector<std::filesystem::path> runChooser(Chooser chooser, glimra::ui::Window* owner, const FileDialogOptions& options)
{
    std::vector<std::string> argv;
    if (auto zenity = findProgram("zenity"))
        argv = zenityArguments(*zenity, chooser, options);
    else if (auto kdialog = findProgram("kdialog"))
        argv = kdialogArguments(*kdialog, chooser, options);
    if (argv.empty()) {
        glimra::logWarning() << "fileDialogs: no file chooser found (install zenity or kdialog)";
        tellTheUser(owner, "Choosing a file or folder needs the program zenity or kdialog, and neither is installed. "
                           "Install one of them, or type the path instead.");
        return {};
    }

    auto result = runWhileTheLoopTurns(argv, owner);
    if (!result) {
        glimra::logWarning() << "fileDialogs: cannot run " << argv[0] << ": " << result.error().message();
        if (result.error() != std::errc::operation_canceled)
            tellTheUser(owner, "The file chooser " + argv[0] + " could not be started: " + result.error().message());
        return {};
    }
    int status = result->waitStatus;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1)
        return {}; // cancelled
    if (status != 0) {
        glimra::logWarning() << "fileDialogs: " << argv[0] << " failed with " << describeWaitStatus(status);
        return {};
    }

    std::vector<std::filesystem::path> chosen;
    std::istringstream lines(result->output);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            chosen.emplace_back(line);
    return chosen;
}

} // namespace

std::vector<std::filesystem::path> openFileDialog(glimra::ui::Window* owner, const FileDialogOptions& options)
{
    return runChooser(Chooser::openFiles, owner, options);
}

std::vector<std::filesystem::path> pickFolderDialog(glimra::ui::Window* owner, const FileDialogOptions& options)
{
    return runChooser(Chooser::pickFolders, owner, options);
}

std::filesystem::path saveFileDialog(glimra::ui::Window* owner, const FileDialogOptions& options)
{
    auto chosen = runChooser(Chooser::saveFile, owner, options);
    return chosen.empty() ? std::filesystem::path() : chosen.front();
}

} // namespace vantor
