#include "desktop/repoPages/gitRepoInitializer.h"

#include "common/regularFile.h"
#include "common/isolatedName.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/repoPages/gitRepoInitializerTemplates.h"
#include "desktop/repoPages/unfinishedFolder.h"
#include "glimra/common/logging.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <system_error>

namespace vantor::desktop {

namespace {

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value)
{
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

int currentLocalYear()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

std::string readmeText(const InitArgs& args)
{
    const std::string title = args.name.empty() ? std::string("Project") : args.name;
    const std::string folder = args.name.empty() ? std::string(".") : args.name;
    std::string text = "# " + title + "\n";
    if (!args.description.empty())
        text += "\n" + args.description + "\n";
    text += "\n## Getting started\n\n";
    text += "```sh\n";
    text += "git clone <url>\n";
    text += "cd " + folder + "\n";
    text += "```\n";
    return text;
}

// Only where nothing stands: the folder may hold a file of the user's by that name (put there after the
// page found the folder empty), which stays as it is; and a FIFO there would hold the worker until someone
// reads it, and a link would lead the write out of the folder. Notes in `made` the name of a file written.
void writeTextFile(const std::filesystem::path& file, std::string_view contents, std::vector<std::string>& made)
{
    if (const auto written = createRegularFile(file, contents); !written)
        glimra::logWarning() << "GitRepoInitializer: cannot write " << file << ": " << regularFileErrorText(written.error());
    else
        made.push_back(file.filename().string());
}

/**
 * A ".gitignore" or ".gitattributes" in `folder` that git would wait on: "git
 * add" opens each one it meets, and a FIFO (or a device) holds it until
 * someone writes. Git folders are not looked into, and links are not
 * followed, as git follows none there. Says which, in words;
 * nothing when there is none or the folder cannot be read.
 */
std::optional<std::string> fileGitWouldWaitOn(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (name == ".git") {
            entry.disable_recursion_pending();
            continue;
        }
        if (name != ".gitignore" && name != ".gitattributes")
            continue;
        const fs::file_type type = entry->symlink_status(error).type();
        if (type == fs::file_type::fifo || type == fs::file_type::character || type == fs::file_type::block)
            return isolatedName(entry->path().lexically_relative(folder).string()) + " is " + fileTypeText(type)
                + ", not a regular file: git would wait on it";
    }
    return std::nullopt;
}

std::unexpected<InitFailure> gitStepFailed(std::string_view step, int code)
{
    std::string reason = "git " + std::string(step) + " failed (exit " + std::to_string(code) + ")";
    glimra::logWarning() << "GitRepoInitializer: " << reason;
    return std::unexpected(InitFailure { std::move(reason), true });
}

std::vector<std::string> addArguments(const InitArgs& args)
{
    return { "-C", args.destination.string(), "add", "." };
}

std::vector<std::string> commitArguments(const InitArgs& args)
{
    std::vector<std::string> arguments { "-C", args.destination.string() };
    appendIdentityConfig(arguments, args.userName, args.userEmail);
    arguments.insert(arguments.end(), { "commit", "--allow-empty", "--allow-empty-message", "-m" });
    arguments.push_back(args.commitMessage.empty() ? std::string("Initial commit") : args.commitMessage);
    return arguments;
}

} // namespace

std::string fillLicenseTemplate(std::string_view text, std::string userName)
{
    std::string filled(text);
    replaceAll(filled, "{year}", std::to_string(currentLocalYear()));
    replaceAll(filled, "{name}", userName.empty() ? std::string("<author>") : userName);
    return filled;
}

std::vector<std::string> GitRepoInitializer::writeStarterFiles(const InitArgs& args)
{
    std::vector<std::string> made;
    if (args.gitignoreTemplate >= 1 && args.gitignoreTemplate < gitignoreTemplates.size())
        writeTextFile(args.destination / ".gitignore", gitignoreTemplates[args.gitignoreTemplate], made);
    if (args.licenseTemplate >= 1 && args.licenseTemplate < licenseTemplates.size())
        writeTextFile(args.destination / "LICENSE", fillLicenseTemplate(licenseTemplates[args.licenseTemplate], args.userName),
                      made);
    if (args.generateReadme)
        writeTextFile(args.destination / "README.md", readmeText(args), made);
    return made;
}

boost::asio::awaitable<std::expected<void, InitFailure>> GitRepoInitializer::run(InitArgs args, NewRepoCommandRunner runner)
{
    glimra::logInfo() << "GitRepoInitializer: git init → " << args.destination;
    UnfinishedFolder made(args.destination);
    std::expected<void, InitFailure> created;
    try {
        created = co_await createRepository(args, runner, made);
    } catch (...) {
        made.takeBack("GitRepoInitializer");
        throw;
    }
    if (!created)
        made.takeBack("GitRepoInitializer");
    co_return created;
}

boost::asio::awaitable<std::expected<void, InitFailure>> GitRepoInitializer::createRepository(const InitArgs& args,
                                                                                               const NewRepoCommandRunner& runner,
                                                                                               UnfinishedFolder& made)
{
    made.noteMade(".git"); // in a new folder, git init makes it; in one the user had, nothing is taken back
    std::vector<std::string> initArguments { "init" };
    if (!args.initialBranch.empty())
        initArguments.push_back("--initial-branch=" + args.initialBranch);
    initArguments.push_back(args.destination.string());
    if (const int code = co_await runner(std::move(initArguments)); code != 0)
        co_return gitStepFailed("init", code);

    // Asked before anything is written: a folder that someone else filled meanwhile gets nothing of ours.
    if (std::optional<std::string> waitedOn = fileGitWouldWaitOn(args.destination)) {
        glimra::logWarning() << "GitRepoInitializer: not adding the files of " << args.destination << ": " << *waitedOn;
        co_return std::unexpected(InitFailure { std::move(*waitedOn), false });
    }
    for (std::string& name : writeStarterFiles(args))
        made.noteMade(std::move(name));

    if (const int code = co_await runner(addArguments(args)); code != 0)
        co_return gitStepFailed("add", code);
    if (const int code = co_await runner(commitArguments(args)); code != 0)
        co_return gitStepFailed("commit", code);
    glimra::logInfo() << "GitRepoInitializer: repository created at " << args.destination;
    co_return std::expected<void, InitFailure> {};
}

} // namespace vantor::desktop
