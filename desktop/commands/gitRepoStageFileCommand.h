#pragma once

#include "desktop/commands/gitRepoCommand.h"

#include <memory>
#include <optional>

namespace vantor::desktop {

/**
 * Marks one conflicted file resolved: stages it, after first replacing its
 * content with the merged text when there is one, or removes it from the index
 * and the work tree. Changes the work tree.
 *
 * The new content is written to a temporary file beside the target, checked,
 * and renamed over it, so a failed or partial write leaves the old file and
 * stages nothing. A symbolic link at the path is replaced, never followed, and
 * a path that leaves the repository or passes through a link is refused.
 */
class GitRepoStageFileCommand final : public IGitRepoCommand {
public:
    enum class Mode { stage, remove };

    GitRepoStageFileCommand(std::string path, std::optional<std::string> content, Mode mode);

    std::string title() const override;
    std::string failureTitle() const override;
    boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository, GitProcessRunner runner) override;

private:
    /** Why the content could not be written, or nothing once it is in place. */
    std::optional<std::string> writeContent(const std::filesystem::path& repository) const;

    std::string m_path;                   // relative to the repository's top folder, as git reports it
    std::optional<std::string> m_content; // bytes to write first; only with Mode::stage
    Mode m_mode;
};

/** Writes `content` into `path`, then stages it (a file resolved in the three-way view). */
std::unique_ptr<IGitRepoCommand> makeGitRepoStageFileCommand(std::string path, std::string content);

/** Stages `path` as it is (the kept file of a modify/delete conflict). */
std::unique_ptr<IGitRepoCommand> makeGitRepoStageFileCommand(std::string path);

/** Removes `path` from the index and the work tree (the deleted file of a modify/delete conflict). */
std::unique_ptr<IGitRepoCommand> makeGitRepoStageFileRemovalCommand(std::string path);

} // namespace vantor::desktop
