/*
 * Stages or removes one file through git, optionally writing new content to it first. The content
 * goes through a path check, then into a temporary file that is renamed over the target, and only
 * then does git add read it. A write that fails ends the command before git runs. The helpers
 * return the error as text, which execute puts into the refused result.
 */
#include "desktop/commands/gitRepoStageFileCommand.h"

#include "common/isolatedName.h"
#include "common/regularFile.h"
#include "desktop/commands/gitCommandSupport.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

#include <atomic>
#include <cerrno>
#include <expected>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::desktop {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int error)
{
    return std::generic_category().message(error);
}

/** The target inside the repository, or why there is none. */
std::expected<fs::path, std::string> resolveTarget(const fs::path& repository, const std::string& path)
{
    // Both paths are normalized as text, without following links. With root "/repo", the absolute
    // "/repo/src/a.cpp" becomes "src/a.cpp", while "/other/a" becomes "../other/a" and is refused
    // below.
    const fs::path root = fs::absolute(repository).lexically_normal();
    fs::path relative = fs::path(path).lexically_normal();
    if (relative.is_absolute())
        relative = relative.lexically_relative(root);
    // Normalizing moves any remaining ".." to the front, so testing the first part is enough:
    // "src/../../a" becomes "../a". A path ending in a slash has no file name and is refused too.
    if (relative.empty() || *relative.begin() == ".." || relative == "." || !relative.has_filename())
        return std::unexpected("the path is outside the repository");

    // Nothing on the way may be a link: the write must land in the work tree, where git will look.
    fs::path folder = root;
    // Only the folders are checked here; the last part is left to modeForReplacement. A missing
    // folder fails in lstat and is not created.
    for (const fs::path& part : relative.parent_path()) {
        folder /= part;
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0)
            return std::unexpected(errnoText(errno));
        if (S_ISLNK(info.st_mode))
            return std::unexpected(folder.lexically_relative(root).string() + " is a symbolic link");
        if (!S_ISDIR(info.st_mode))
            return std::unexpected(folder.lexically_relative(root).string() + " is not a folder");
    }
    return root / relative;
}

/**
 * The mode the new file keeps: the old file's, so an executable stays
 * executable. Nothing where there is no plain file yet: the umask decides.
 */
std::expected<std::optional<mode_t>, std::string> modeForReplacement(const fs::path& target)
{
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        // A missing target is no error: the file is new.
        if (errno == ENOENT)
            return std::nullopt;
        return std::unexpected(errnoText(errno));
    }
    if (S_ISDIR(info.st_mode))
        return std::unexpected("a folder is in the way");
    // Keeps the permission bits and drops the file type: 0100755 becomes 0755.
    if (S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return std::nullopt; // a link (or anything else) is replaced by a plain file
}

/** Short whatever the target's name: a name near the file system's limit must still get a neighbour. */
std::string temporaryName()
{
    // The process id separates running processes and the atomic counter separates calls within
    // one, also across threads.
    static std::atomic<unsigned> counter{0};
    return ".vantor-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

/** Replaces `target` with `content` through a checked temporary file in the same folder. */
std::expected<void, std::string> replaceFile(const fs::path& target, std::string_view content)
{
    // Two layers: the expected holds an error or an optional, and the optional is empty when there
    // is no mode to keep.
    const auto mode = modeForReplacement(target);
    if (!mode)
        return std::unexpected(mode.error());

    fs::path temporary;
    int fd = -1;
    // A name that is already taken leads to another try with the next counter value; any other
    // error ends the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target.parent_path() / temporaryName();
        // O_EXCL makes open fail on an existing name, so no other file is overwritten. The umask
        // narrows 0666, and that mode stays when there is none to copy.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return std::unexpected(errnoText(errno));
    }
    if (fd < 0)
        return std::unexpected("no free temporary name");

    // The data is flushed before the rename, so a crash should not leave the target's name on a
    // half-written file. The chain stops at the first failure, whose errno is saved before close
    // can change it.
    const bool written = writeAll(fd, content) && (!*mode || ::fchmod(fd, **mode) == 0) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // If the writing went well, close failed and errno is still its own.
        const int reason = written ? errno : savedErrno;
        ::unlink(temporary.c_str());
        return std::unexpected(errnoText(reason));
    }
    // Being in the same folder, the temporary file replaces the target in one step: readers see
    // the old content or the new. A link at the target is itself replaced, not the file it points
    // to.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int reason = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(errnoText(reason));
    }
    return {};
}

} // namespace

GitRepoStageFileCommand::GitRepoStageFileCommand(std::string path, std::optional<std::string> content, Mode mode)
    : m_path(std::move(path))
    , m_content(std::move(content))
    , m_mode(mode)
{
}

std::unique_ptr<IGitRepoCommand> makeGitRepoStageFileCommand(std::string path, std::string content)
{
    return std::make_unique<GitRepoStageFileCommand>(std::move(path), std::move(content), GitRepoStageFileCommand::Mode::stage);
}

// Without content the file is staged as it stands in the work tree.
std::unique_ptr<IGitRepoCommand> makeGitRepoStageFileCommand(std::string path)
{
    return std::make_unique<GitRepoStageFileCommand>(std::move(path), std::nullopt, GitRepoStageFileCommand::Mode::stage);
}

std::unique_ptr<IGitRepoCommand> makeGitRepoStageFileRemovalCommand(std::string path)
{
    return std::make_unique<GitRepoStageFileCommand>(std::move(path), std::nullopt, GitRepoStageFileCommand::Mode::remove);
}

// Returns the reason for a failure, or nothing on success. m_content must hold a value here;
// execute checks that before calling.
std::optional<std::string> GitRepoStageFileCommand::writeContent(const std::filesystem::path& repository) const
{
    const auto target = resolveTarget(repository, m_path);
    if (!target)
        return target.error();
    glimra::logInfo() << "GitRepoStageFileCommand: writing " << *target;
    if (auto written = replaceFile(*target, *m_content); !written)
        return written.error();
    return std::nullopt;
}

std::string GitRepoStageFileCommand::title() const
{
    return (m_mode == Mode::remove ? "Remove " : "Stage ") + isolatedName(m_path);
}

std::string GitRepoStageFileCommand::failureTitle() const
{
    return (m_mode == Mode::remove ? "Failed to remove " : "Failed to stage ") + isolatedName(m_path);
}

boost::asio::awaitable<GitCommandResult> GitRepoStageFileCommand::execute(std::filesystem::path repository,
                                                                         GitProcessRunner runner)
{
    // Tests whether content was given, not whether it has any bytes: an empty string still writes
    // an empty file.
    if (m_content && m_mode == Mode::stage) {
        if (auto failure = writeContent(repository)) {
            glimra::logWarning() << "GitRepoStageFileCommand: cannot write " << m_path << ": " << *failure;
            co_return refusedResult("Could not write " + isolatedName(m_path) + ": " + *failure);
        }
    }

    const bool remove = m_mode == Mode::remove;
    std::string errorText;
    std::vector<std::string> arguments{"-C", repository.string()};
    // With -f git also deletes a file that has local or staged changes, which a plain rm refuses.
    if (remove)
        arguments.insert(arguments.end(), {"rm", "-f", "--", m_path});
    else
        arguments.insert(arguments.end(), {"add", "--", m_path});
    // Literal pathspecs make a name such as "a[1].txt" mean just that file.
    const int exitCode = co_await runner(std::move(arguments), {},
                                         errorLinesApart(makeGitErrorSink(errorText), literalPathspecsEnvironment()));
    if (exitCode != 0)
        glimra::logWarning() << "GitRepoStageFileCommand: git " << (remove ? "rm" : "add") << " failed (exit " << exitCode << ")";
    co_return GitCommandResult{exitCode, std::move(errorText), false};
}

} // namespace vantor::desktop
