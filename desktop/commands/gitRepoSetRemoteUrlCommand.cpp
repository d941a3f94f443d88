/*
 * Changes the fetch or push URL of a remote with git remote set-url. Both values are checked for
 * looking like options before anything is logged or run, and the first one refused ends the
 * command with that result.
 */
#include "desktop/commands/gitRepoSetRemoteUrlCommand.h"

#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

namespace vantor::desktop {

GitRepoSetRemoteUrlCommand::GitRepoSetRemoteUrlCommand(std::string remote, std::string url, bool push)
    : m_remote(std::move(remote))
    , m_url(std::move(url))
    , m_push(push)
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoSetRemoteUrlCommand(std::string remote, std::string url, bool push)
{
    return std::make_unique<GitRepoSetRemoteUrlCommand>(std::move(remote), std::move(url), push);
}

boost::asio::awaitable<GitCommandResult> GitRepoSetRemoteUrlCommand::execute(std::filesystem::path repository,
                                                                            GitProcessRunner runner)
{
    // A URL such as "-oProxyCommand=…" or "--upload-pack=…" would lie in the configuration until a fetch reads it.
    if (auto refused = refuseOptionLike("remote name", m_remote))
        co_return *refused;
    // EchoValue::no keeps the URL out of the refusal text, as it may carry a password. The remote
    // name above has no such limit.
    if (auto refused = refuseOptionLike("URL", m_url, EchoValue::no))
        co_return *refused;
    // Names the remote but not the URL, for the same reason.
    glimra::logInfo() << "GitRepoSetRemoteUrlCommand: git remote set-url" << (m_push ? " --push " : " ") << m_remote << " in " << repository;
    std::vector<std::string> arguments{"-C", repository.string(), "remote", "set-url"};
    if (m_push)
        arguments.push_back("--push");
    // --push has to stand before --end-of-options, or git would take it for the remote's name:
    // "set-url --push --end-of-options origin <url>".
    arguments.insert(arguments.end(), {"--end-of-options", m_remote, m_url});
    std::string errorText;
    const int exitCode = co_await runner(std::move(arguments), {}, errorLinesApart(makeGitErrorSink(errorText)));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoSetRemoteUrlCommand: git remote set-url failed (exit " << exitCode << ")";
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
