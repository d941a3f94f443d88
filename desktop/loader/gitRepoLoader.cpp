#include "desktop/loader/gitRepoLoader.h"

#include "desktop/git/gitExecutableInUse.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/history/commitIdText.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/gitRepoLoaderStepTimer.h"
#include "desktop/loader/gitRepoLoaderSupport.h"
#include "glimra/common/logging.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace vantor::desktop {

namespace asio = boost::asio;
using loader::argv;
using loader::failure;
using loader::withRevisions;

namespace {

/** Reads git's decimal count: leading digits, anything after them ignored. */
std::expected<std::size_t, std::error_code> parseCount(std::string_view text)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || text.empty() || text.front() < '0' || text.front() > '9')
        return failure(GitError::commandFailed);
    return static_cast<std::size_t>(value);
}

/**
 * for-each-ref peels an annotated tag one level only: a tag of a tag stands
 * for that tag. Peels those to the end, in two runs for all of them, and
 * gives each the commit it ends at; one that ends at a tree or a blob stays
 * out of the history, and a run that fails leaves them all out, never the
 * other refs.
 */
asio::awaitable<void> peelNestedTags(const GitCommandRunner& runner, const std::filesystem::path& repo,
                                     std::vector<RefTarget>& refs)
{
    std::vector<RefTarget*> nested;
    std::vector<std::string> peelArgs = argv("rev-parse");
    for (RefTarget& ref : refs) {
        if (ref.type != "tag")
            continue;
        nested.push_back(&ref);
        peelArgs.push_back(commitIdText(ref.id) + "^{}"); // a hexadecimal id: never an option
    }
    if (nested.empty())
        co_return;
    std::vector<std::string> peeled = splitLines(loader::outputOrEmpty(co_await runner(repo, std::move(peelArgs))));
    if (peeled.size() != nested.size()) {
        glimra::logWarning() << "gitRepoLoader: cannot peel " << nested.size() << " tag(s) of tags; leaving them out";
        co_return;
    }
    // Of the objects the tags end at, rev-list names the commits (a tree or a blob it passes over).
    std::string commits = loader::outputOrEmpty(co_await runner(repo, withRevisions(argv("rev-list", "--no-walk"), peeled)));
    boost::unordered_flat_set<std::string> isCommit;
    for (std::string& line : splitLines(commits))
        isCommit.insert(std::move(line));
    for (std::size_t i = 0; i < nested.size(); ++i) {
        std::optional<PartialSHA1> end = parsePartialSHA1(peeled[i]);
        nested[i]->type = end && isCommit.contains(peeled[i]) ? "commit" : "other";
        if (end)
            nested[i]->id = *end;
    }
}

} // namespace

GitRepoLoader::GitRepoLoader(vantor::SettingsStore* store)
    : m_gitInUse(std::make_shared<GitExecutableInUse>(store)) // the git the write operations run too
    , m_runner(makeSubprocessRunner(m_gitInUse))
{
}

GitRepoLoader::GitRepoLoader(std::filesystem::path git, GitCommandRunner runner)
    : m_gitPath(std::move(git))
    , m_runner(std::move(runner))
{
    if (!m_runner)
        m_runner = makeSubprocessRunner(m_gitPath);
}

GitRepoLoader::~GitRepoLoader() = default;

std::filesystem::path GitRepoLoader::gitPath() const
{
    return m_gitInUse ? m_gitInUse->path() : m_gitPath;
}

GitRepoLoader::Result<RefMap> GitRepoLoader::loadRefMap(std::filesystem::path repo)
{
    return step(repo, "essentials.refMap", [this, repo]() -> Result<RefMap> {
        auto output = co_await m_runner(repo, argv("for-each-ref", "--format=%(objectname) %(objecttype) "
                                                               "%(if)%(*objectname)%(then)%(*objectname)%(else)-%(end) "
                                                               "%(if)%(*objecttype)%(then)%(*objecttype)%(else)-%(end) "
                                                               "%(refname)"));
        if (!output)
            co_return std::unexpected(output.error());
        std::vector<RefTarget> refs = parseRefTargets(*output);
        co_await peelNestedTags(m_runner, repo, refs);
        co_return groupRefsByCommit(refs);
    });
}

GitRepoLoader::Result<RefMap> GitRepoLoader::loadRefLabels(std::filesystem::path repo)
{
    return step(repo, "essentials.refLabels", [this, repo]() -> Result<RefMap> {
        // show-ref peels a packed tag from packed-refs and tells a loose
        // ref's type from the object's header; for-each-ref's
        // %(*objectname) reads every ref's object whole, which on thousands
        // of refs made the badges come well after the first rows.
        auto output = co_await m_runner(repo, argv("show-ref", "-d"));
        if (!output && output.error() != GitError::cancelled) {
            // show-ref gives up on the first ref it cannot read, where
            // for-each-ref warns and lists the others: the same lines, a tag
            // peeled one level.
            glimra::logWarning() << "loadRefLabels: show-ref failed (" << output.error().message()
                                 << "); listing the refs with for-each-ref";
            output = co_await m_runner(repo, argv("for-each-ref", "--format=%(objectname) %(refname)"
                                                                  "%(if)%(*objectname)%(then)%0a%(*objectname) %(refname)^{}%(end)"));
        }
        if (!output)
            co_return std::unexpected(output.error());
        co_return parseRefLabels(*output);
    });
}

GitRepoLoader::Result<std::string> GitRepoLoader::resolveRef(std::filesystem::path repo, std::string ref)
{
    return step(repo, {}, [this, repo, ref = std::move(ref)]() -> Result<std::string> {
        // A name git does not know comes back as empty output; any other failure is git's.
        auto output = co_await m_runner(repo, argv("rev-parse", "--verify", "--end-of-options", ref + "^{commit}"));
        if (!output)
            co_return std::unexpected(output.error());
        std::string id(trimView(*output));
        if (id.empty()) {
            glimra::logWarning() << "resolveRef: empty output for ref '" << ref << "' (-> " << ref << "^{commit})";
            co_return failure(GitError::refNotFound);
        }
        glimra::logDebug() << "resolveRef: '" << ref << "' -> " << id;
        co_return id;
    });
}

GitRepoLoader::Result<std::string> GitRepoLoader::mergeBase(std::filesystem::path repo, std::string first,
                                                            std::string second)
{
    return step(repo, {}, [this, repo, first = std::move(first), second = std::move(second)]() -> Result<std::string> {
        // No common ancestor, like a name git does not know, comes back as empty output.
        auto output = co_await m_runner(repo, argv("merge-base", "--end-of-options", first, second));
        if (!output)
            co_return std::unexpected(output.error());
        std::string id(trimView(*output));
        if (id.empty())
            co_return failure(GitError::refNotFound);
        co_return id;
    });
}

GitRepoLoader::Result<std::size_t> GitRepoLoader::totalCommitCount(std::filesystem::path repo,
                                                                   std::optional<std::string> ref)
{
    return step(repo, {}, [this, repo, ref = std::move(ref)]() -> Result<std::size_t> {
        // "--all" is an option, every other tip a revision.
        std::string tip = ref.value_or("HEAD");
        std::vector<std::string> args = tip == "--all" ? withRevisions(argv("rev-list", "--count", "--all"), {})
                                                       : withRevisions(argv("rev-list", "--count"), argv(tip));
        auto output = co_await m_runner(repo, std::move(args));
        if (!output)
            co_return std::unexpected(output.error());
        std::string_view text = trimView(*output);
        if (text.empty())
            co_return failure(GitError::commandFailed);
        co_return parseCount(text);
    });
}

GitRepoLoader::Result<std::size_t> GitRepoLoader::rowIndexOf(std::filesystem::path repo, std::string tip,
                                                             std::string commit, std::optional<std::size_t> tipCount)
{
    return step(repo, {}, [this, repo, tip = std::move(tip), commit = std::move(commit),
                           tipCount]() -> Result<std::size_t> {
        if (tipCount) {
            auto reached = co_await m_runner(repo, withRevisions(argv("rev-list", "--count"), argv(commit)));
            if (!reached)
                co_return std::unexpected(reached.error());
            std::string_view text = trimView(*reached);
            if (text.empty())
                co_return failure(GitError::refNotFound);
            auto count = parseCount(text);
            if (count && *count <= *tipCount)
                co_return *tipCount - *count;
        }
        std::vector<std::string> args = tip == "--all" ? withRevisions(argv("rev-list", "--count", "--all"), argv("^" + commit))
                                                       : withRevisions(argv("rev-list", "--count"), argv(commit + ".." + tip));
        auto output = co_await m_runner(repo, std::move(args));
        if (!output)
            co_return std::unexpected(output.error());
        std::string_view text = trimView(*output);
        if (text.empty())
            co_return failure(GitError::refNotFound);
        co_return parseCount(text);
    });
}

GitRepoLoader::Result<ParsedCommitBatch> GitRepoLoader::loadCommitPage(std::filesystem::path repo, std::string start,
                                                                       std::size_t count)
{
    return step(repo, {}, [this, repo, start = std::move(start), count]() -> Result<ParsedCommitBatch> {
        // "--all" starts at every ref, as the history stream does; any other start is a revision.
        std::vector<std::string> args = historyLogArgs(std::nullopt, std::nullopt, static_cast<int>(count));
        if (start == "--all")
            args.push_back(start);
        args = withRevisions(std::move(args), start == "--all" ? std::vector<std::string>() : argv(start));
        auto output = co_await m_runner(repo, std::move(args));
        if (!output)
            co_return std::unexpected(output.error());
        co_return ParsedCommitBatch(*output, count);
    });
}

GitRepoLoader::Result<std::vector<CommitRow>> GitRepoLoader::loadCommits(std::filesystem::path repo,
                                                                         std::optional<std::string> base,
                                                                         std::optional<std::string> ref,
                                                                         std::optional<int> maxCount)
{
    return step(repo, {}, [this, repo, base = std::move(base), ref = std::move(ref),
                           maxCount]() -> Result<std::vector<CommitRow>> {
        std::vector<std::string> args = historyLogArgs(std::nullopt, std::nullopt, maxCount);
        if (base)
            args = withRevisions(std::move(args), argv(*base + ".." + ref.value_or("HEAD")));
        else if (ref)
            args = withRevisions(std::move(args), argv(*ref));
        auto output = co_await m_runner(repo, std::move(args));
        if (!output)
            co_return std::unexpected(output.error());
        co_return parseCommitLines(*output);
    });
}

GitRepoLoader::Result<std::vector<CommitRow>> GitRepoLoader::loadInteractiveRebaseSteps(std::filesystem::path repo,
                                                                                        std::string base)
{
    return step(repo, {}, [this, repo, base = std::move(base)]() -> Result<std::vector<CommitRow>> {
        // base must be HEAD or one of its ancestors: then it is its own merge base with HEAD.
        auto resolved = co_await m_runner(repo, argv("rev-parse", "--verify", "--end-of-options", base + "^{commit}"));
        if (!resolved && resolved.error() == GitError::cancelled)
            co_return std::unexpected(resolved.error());
        std::string baseId = resolved ? std::string(trimView(*resolved)) : std::string();
        std::string common;
        if (!baseId.empty()) {
            auto mergeBaseOutput = co_await m_runner(repo, argv("merge-base", "--end-of-options", baseId, "HEAD"));
            if (!mergeBaseOutput && mergeBaseOutput.error() == GitError::cancelled)
                co_return std::unexpected(mergeBaseOutput.error());
            if (mergeBaseOutput)
                common = std::string(trimView(*mergeBaseOutput));
        }
        if (baseId.empty() || common != baseId) {
            glimra::logInfo() << "loadInteractiveRebaseSteps: " << base << " is not an ancestor of HEAD; refusing rebase";
            co_return std::vector<CommitRow>();
        }
        std::vector<std::string> args = historyLogArgs(std::nullopt, std::nullopt, std::nullopt);
        args.insert(args.begin() + 1, "--no-merges");
        auto output = co_await m_runner(repo, withRevisions(std::move(args), argv(baseId + "..HEAD")));
        if (!output)
            co_return std::unexpected(output.error());
        std::vector<CommitRow> rows = parseCommitLines(*output);
        std::reverse(rows.begin(), rows.end());
        co_return rows;
    });
}

} // namespace vantor::desktop
