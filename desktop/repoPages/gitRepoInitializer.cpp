#include "desktop/repoPages/gitRepoInitializer.h"

#include "common/regularFile.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/repoPages/gitRepoInitializerTemplates.h"
#include "desktop/repoPages/unfinishedFolder.h"
#include "glimra/common/logging.h"

#include <chrono>
#include <ctime>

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

// The folder may be one the user had: a FIFO there would hold the worker until someone
// reads it, and a link would lead the write out of the folder. Neither is written.
void writeTextFile(const std::filesystem::path& file, std::string_view contents)
{
    const auto written = writeRegularFile(file, contents);
    if (!written)
        glimra::logWarning() << "GitRepoInitializer: cannot write " << file << ": " << regularFileErrorText(written.error());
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

void GitRepoInitializer::writeStarterFiles(const InitArgs& args)
{
    if (args.gitignoreTemplate >= 1 && args.gitignoreTemplate < gitignoreTemplates.size())
        writeTextFile(args.destination / ".gitignore", gitignoreTemplates[args.gitignoreTemplate]);
    if (args.licenseTemplate >= 1 && args.licenseTemplate < licenseTemplates.size())
        writeTextFile(args.destination / "LICENSE", fillLicenseTemplate(licenseTemplates[args.licenseTemplate], args.userName));
    if (args.generateReadme)
        writeTextFile(args.destination / "README.md", readmeText(args));
}

boost::asio::awaitable<bool> GitRepoInitializer::run(InitArgs args, NewRepoCommandRunner runner)
{
    glimra::logInfo() << "GitRepoInitializer: git init → " << args.destination;
    const bool destinationIsNew = isAbsent(args.destination);
    bool created = false;
    try {
        created = co_await createRepository(args, runner);
    } catch (...) {
        if (destinationIsNew)
            removeUnfinishedFolder(args.destination, "GitRepoInitializer");
        throw;
    }
    if (!created && destinationIsNew)
        removeUnfinishedFolder(args.destination, "GitRepoInitializer");
    co_return created;
}

boost::asio::awaitable<bool> GitRepoInitializer::createRepository(const InitArgs& args, const NewRepoCommandRunner& runner)
{
    std::vector<std::string> initArguments { "init" };
    if (!args.initialBranch.empty())
        initArguments.push_back("--initial-branch=" + args.initialBranch);
    initArguments.push_back(args.destination.string());
    if (const int code = co_await runner(std::move(initArguments)); code != 0) {
        glimra::logWarning() << "GitRepoInitializer: git init failed (exit " << code << ")";
        co_return false;
    }

    writeStarterFiles(args);

    if (const int code = co_await runner(addArguments(args)); code != 0) {
        glimra::logWarning() << "GitRepoInitializer: git add failed (exit " << code << ")";
        co_return false;
    }

    if (const int code = co_await runner(commitArguments(args)); code != 0) {
        glimra::logWarning() << "GitRepoInitializer: git commit failed (exit " << code << ")";
        co_return false;
    }
    glimra::logInfo() << "GitRepoInitializer: repository created at " << args.destination;
    co_return true;
}

} // namespace vantor::desktop
