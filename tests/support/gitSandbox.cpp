/*
 * Gives a test a temporary folder with a HOME and git configuration of its own, and helpers that
 * build repositories there by running the real git. The constructor saves the environment
 * variables it clears or sets, and the destructor puts them back before it removes the folder. The
 * helpers go through git(), which throws when a command fails, and that through tryGit(), which
 * gives each command a later date than the one before. The environment belongs to the whole
 * process, so sandboxes that overlap must be destroyed in reverse order.
 */
#include "tests/support/gitSandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantor::testing {

namespace {

// Variables that would point git at another repository, index or identity.
constexpr const char* kClearedVariables[] = {
    "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_COMMON_DIR",
    "GIT_NAMESPACE", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CEILING_DIRECTORIES",
    "GIT_CONFIG", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_CONFIG_COUNT",
    "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_AUTHOR_DATE",
    "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "GIT_COMMITTER_DATE", "EMAIL",
    "GIT_ASKPASS", "SSH_ASKPASS", "GIT_SSH", "GIT_SSH_COMMAND", "GIT_EDITOR", "GIT_SEQUENCE_EDITOR",
    "GIT_PAGER", "GIT_TRACE", "GIT_FLUSH", "GIT_TERMINAL_PROMPT", "GIT_LITERAL_PATHSPECS",
    "GNUPGHOME", "SSH_AUTH_SOCK",
};

// mkdtemp writes the name it chose over the X's in pattern itself, so pattern is the folder's path
// afterwards. An empty TMPDIR counts as unset.
std::filesystem::path makeTempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/vantor-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder at " + pattern);
    // Canonical, so that tests comparing paths with git's output agree.
    return std::filesystem::canonical(pattern);
}

// Takes off the whole run of line ends, so "abc\r\n" becomes "abc"; line ends inside the text
// stay.
std::string trimTrailingNewline(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

GitSandbox::GitSandbox()
    : m_root(makeTempRoot())
{
    // An unset variable is kept as nullopt, apart from one set to an empty string, so that the
    // destructor unsets the one and restores the other.
    auto save = [this](const char* name) {
        const char* value = std::getenv(name);
        m_savedEnvironment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    };
    for (const char* name : kClearedVariables) {
        save(name);
        ::unsetenv(name);
    }
    // These are given new values below rather than cleared, so they must be saved before the first
    // setenv.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "GIT_CONFIG_NOSYSTEM", "LC_ALL"})
        save(name);

    // Opening a file makes no folders, so .gitconfig can be written only once these calls have
    // made home().
    std::filesystem::create_directories(home() / ".config");
    std::filesystem::create_directories(home() / ".local/share");
    std::filesystem::create_directories(home() / ".cache");
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home() / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home() / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home() / ".cache").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("LC_ALL", "C", 1);

    // With the identity variables cleared, commits take their name and address from here. Signing
    // is off so that no key is needed, and gc.auto = 0 keeps git from repacking on its own while a
    // test looks at the repository. The stream is flushed and closed when the constructor ends,
    // before a helper can run git.
    std::ofstream config(home() / ".gitconfig");
    config << "[user]\n\tname = Vantor Test\n\temail = test@vantor.invalid\n"
              "[init]\n\tdefaultBranch = main\n"
              "[advice]\n\tdetachedHead = false\n"
              "[commit]\n\tgpgSign = false\n"
              "[tag]\n\tgpgSign = false\n"
              "[core]\n\tautocrlf = false\n"
              "[gc]\n\tauto = 0\n";
}

GitSandbox::~GitSandbox()
{
    for (const auto& [name, value] : m_savedEnvironment) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // Looked up after the restore; being set is enough to keep the folder, even to an empty value.
    // A failed removal is ignored, since a destructor must not throw for it.
    if (!std::getenv("VANTOR_KEEP_TEST_DIRS")) {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
}

// Returns one date for author and committer, as seconds since the epoch, and moves the clock on a
// minute: from 1000 the first call gives "@1000 +0000" and the next "@1060 +0000". Commands that
// make no commit use up a minute too, so adding one to a test changes the dates, and with them the
// ids, of the commits after it.
std::vector<std::string> GitSandbox::dateEnvironment()
{
    std::string date = "@" + std::to_string(m_clock) + " +0000";
    m_clock += 60;
    return {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date};
}

// Returns the result whatever the exit code, for commands that may fail. Because of -C, repo must
// exist already, and relative paths in args are read from there.
ProcessResult GitSandbox::tryGit(const std::filesystem::path& repo, const std::vector<std::string>& args,
                                 const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> argv {"git", "-C", repo.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = dateEnvironment();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return runProcess(argv, {}, env);
}

// Returns the output as git printed it, final newline included. On failure the exception carries
// the arguments, the folder and git's error output.
std::string GitSandbox::git(const std::filesystem::path& repo, const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnv)
{
    auto result = tryGit(repo, args, extraEnv);
    if (result.exitCode != 0) {
        std::ostringstream message;
        message << "git";
        for (const auto& a : args)
            message << ' ' << a;
        message << " in " << repo << " exited with " << result.exitCode << ": " << result.err;
        throw std::runtime_error(message.str());
    }
    return result.out;
}

std::filesystem::path GitSandbox::makeRepo(std::string_view name)
{
    auto repo = path(name);
    // git -C cannot enter a folder that does not exist, so it is made before init.
    std::filesystem::create_directories(repo);
    git(repo, {"init", "-q", "-b", "main"});
    return repo;
}

std::filesystem::path GitSandbox::makeBareRepo(std::string_view name)
{
    auto repo = path(name);
    std::filesystem::create_directories(repo);
    git(repo, {"init", "-q", "--bare", "-b", "main"});
    return repo;
}

std::filesystem::path GitSandbox::cloneRepo(const std::filesystem::path& from, std::string_view name)
{
    auto target = path(name);
    // Run from the root because the target does not exist until git clone makes it.
    git(m_root, {"clone", "-q", from.string(), target.string()});
    return target;
}

// Makes missing parent folders and replaces an existing file. The content is written byte for
// byte, NULs included.
void GitSandbox::writeFile(const std::filesystem::path& repo, std::string_view relativePath, std::string_view content)
{
    auto file = repo / relativePath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string GitSandbox::readFile(const std::filesystem::path& repo, std::string_view relativePath) const
{
    std::ifstream in(repo / relativePath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + (repo / relativePath).string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Stages only this path, but the commit takes the whole index, so anything staged earlier goes in
// as well. When nothing differs from HEAD, git refuses the commit and git() throws.
std::string GitSandbox::commitFile(const std::filesystem::path& repo, std::string_view relativePath,
                                   std::string_view content, std::string_view message)
{
    writeFile(repo, relativePath, content);
    git(repo, {"add", "--", std::string(relativePath)});
    git(repo, {"commit", "-q", "-m", std::string(message)});
    return headId(repo);
}

std::string GitSandbox::commitAll(const std::filesystem::path& repo, std::string_view message)
{
    // -A stages new, changed and deleted files alike, but leaves out ignored ones.
    git(repo, {"add", "-A"});
    git(repo, {"commit", "-q", "-m", std::string(message)});
    return headId(repo);
}

std::vector<std::string> GitSandbox::makeCommits(const std::filesystem::path& repo, int count, std::string_view prefix)
{
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        std::string name = std::string(prefix) + " " + std::to_string(i + 1);
        ids.push_back(commitFile(repo, std::string(prefix) + ".txt", name + "\n", name));
    }
    return ids;
}

std::string GitSandbox::revParse(const std::filesystem::path& repo, std::string_view rev)
{
    // --verify insists on a single object name. With -q an unknown rev fails without a message, so
    // the exception then shows just the command and its exit code.
    return trimTrailingNewline(git(repo, {"rev-parse", "--verify", "-q", std::string(rev)}));
}

std::string GitSandbox::headId(const std::filesystem::path& repo)
{
    return revParse(repo, "HEAD");
}

void GitSandbox::branch(const std::filesystem::path& repo, std::string_view name, std::string_view startPoint)
{
    // Makes the branch without switching to it; HEAD stays where it was.
    git(repo, {"branch", std::string(name), std::string(startPoint)});
}

void GitSandbox::checkout(const std::filesystem::path& repo, std::string_view ref)
{
    git(repo, {"checkout", "-q", std::string(ref)});
}

} // namespace vantor::testing
