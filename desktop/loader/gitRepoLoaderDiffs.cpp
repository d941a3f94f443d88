// The diff of one file, of the working tree or of a stash, read within
// limits: the sizes of its two versions first (git would take minutes over
// a file of hundreds of MiB before writing a byte), then git's diff up to a
// readable length, the rest counted and git stopped past a far larger one.

#include "desktop/loader/gitRepoLoader.h"

#include "desktop/loader/gitRepoLoaderDiffOptions.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/gitRepoLoaderLargeFiles.h"
#include "desktop/loader/gitRepoLoaderSupport.h"
#include "glimra/common/logging.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <algorithm>
#include <charconv>

namespace vantor::desktop {

namespace asio = boost::asio;
using namespace boost::asio::experimental::awaitable_operators;
using loader::argv;

namespace {

template<typename T>
using Expected = std::expected<T, std::error_code>;

/** Errors that end a diff query even where a read that finds nothing would only mean "no such version". */
bool endsTheQuery(std::error_code error)
{
    for (GitError refusal : {GitError::cancelled, GitError::gitNotFound, GitError::notARepository,
                             GitError::missingFolder, GitError::brokenGitFile})
        if (error == refusal)
            return true;
    return false;
}

/** The size of the blob `object` names ("HEAD:a.txt"); none when git finds none (a side without the file). */
asio::awaitable<Expected<std::optional<std::uint64_t>>> blobSize(const GitCommandRunner& runner,
                                                                  std::filesystem::path repo, std::string object)
{
    std::vector<std::string> args = argv("cat-file", "-s", object);
    auto output = co_await runner(repo, std::move(args));
    if (!output) {
        if (endsTheQuery(output.error()))
            co_return std::unexpected(output.error());
        co_return std::nullopt;
    }
    const std::string_view digits = loader::withoutLineEnd(*output);
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc() || end != digits.data() + digits.size())
        co_return std::nullopt;
    co_return size;
}

/** The extent of a diff of blob `before` to blob `after`: their sizes (blobSize), read side by side. */
asio::awaitable<Expected<DiffExtent>> sidesExtent(const GitCommandRunner& runner, std::filesystem::path repo,
                                                  std::string before, std::string after)
{
    // Named: g++ 12 mishandles temporaries inside an awaited expression.
    auto oldRead = blobSize(runner, repo, std::move(before));
    auto newRead = blobSize(runner, repo, std::move(after));
    auto [oldSize, newSize] = co_await (std::move(oldRead) && std::move(newRead));
    for (const auto* size : {&oldSize, &newSize})
        if (!*size)
            co_return std::unexpected(size->error());
    DiffExtent extent;
    extent.oldSize = *oldSize;
    extent.newSize = *newSize;
    co_return extent;
}

bool passes(const std::optional<std::uint64_t>& size, const DiffLimits& limits)
{
    return size && *size > limits.fileBytes;
}

/** git's diff as it arrives: kept up to the limits, whole lines only, then counted. */
struct BoundedDiff {
    std::string kept;
    std::uint64_t keptLines = 0;
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
    bool cut = false;
    bool stopped = false; // the reading stopped past DiffLimits::countedBytes

    /** Takes the next piece git wrote; false once more than countedBytes came, when git is to be stopped. */
    bool take(std::string_view chunk, const DiffLimits& limits);
};

/** Cuts `diff.kept` back to the lines within the limits. */
void keepWithinLimits(BoundedDiff& diff, const DiffLimits& limits)
{
    std::size_t end = 0;
    std::uint64_t lines = 0;
    while (lines < limits.keptLines) {
        const std::size_t next = diff.kept.find('\n', end);
        if (next == std::string::npos || next + 1 > limits.keptBytes)
            break;
        end = next + 1;
        ++lines;
    }
    diff.kept.resize(end);
    diff.kept.shrink_to_fit();
    diff.keptLines = lines;
    diff.cut = true;
}

bool BoundedDiff::take(std::string_view chunk, const DiffLimits& limits)
{
    const auto lineEnds = std::uint64_t(std::ranges::count(chunk, '\n'));
    bytes += chunk.size();
    lines += lineEnds;
    if (!cut) {
        kept.append(chunk);
        keptLines += lineEnds;
        if (kept.size() > limits.keptBytes || keptLines > limits.keptLines)
            keepWithinLimits(*this, limits);
    }
    stopped = bytes > limits.countedBytes;
    return !stopped;
}

/** The last line of a text without its line end is a line too. */
void countUnendedLine(BoundedDiff& diff)
{
    if (!diff.stopped && !diff.cut && !diff.kept.empty() && !diff.kept.ends_with('\n'))
        ++diff.lines;
}

/**
 * Runs git's diff with `args` and reads it within `limits` (see BoundedDiff),
 * adding what it read to `extent`, as readGitOutput reads.
 */
asio::awaitable<DiffText> readBoundedDiff(std::filesystem::path git, std::filesystem::path repo,
                                          std::vector<std::string> args, DiffLimits limits, DiffExtent extent,
                                          bool differencesExit)
{
    glimra::logInfo() << "git[" << git << "]: diff -C " << repo << " within " << limits.keptBytes << " bytes";
    BoundedDiff diff;
    co_await loader::readGitOutput(std::move(git), std::move(repo), std::move(args),
                                   [&](std::string_view chunk) { return diff.take(chunk, limits); }, differencesExit);
    countUnendedLine(diff);
    extent.read = diff.cut ? DiffExtent::cut : DiffExtent::whole;
    extent.bytes = diff.bytes;
    extent.lines = diff.lines;
    extent.countStopped = diff.stopped;
    co_return DiffText{std::move(diff.kept), extent};
}

std::vector<std::string> diffArgs(std::vector<std::string> revisions, const std::string& file)
{
    std::vector<std::string> args = loader::withLineOptions(argv("diff", "--no-color"));
    args.push_back("--no-renames");
    args.insert(args.end(), revisions.begin(), revisions.end());
    args.push_back("--");
    args.push_back(file);
    return args;
}

/**
 * git's diff of the index's move of `source` to `file`, as the counts pair
 * them, and of no other change of the two: git pairs them, or shows nothing.
 * quotePath off: the header then quotes a name only as quoteCStyle does.
 */
std::vector<std::string> moveDiffArgs(const std::string& source, const std::string& file)
{
    std::vector<std::string> args =
        loader::withMovesPaired(loader::withLineOptions(argv("-c", "core.quotePath=false", "diff", "--no-color")));
    args.push_back("--cached");
    args.push_back("--diff-filter=R");
    args.push_back("--");
    args.push_back(source);
    args.push_back(file);
    return args;
}

/**
 * Whether `diff` (moveDiffArgs' output) shows `source` moved to `file`: git
 * may pair the two the other way round, after HEAD moved, or not at all. The
 * header's lines stand before any line of the file's, which each start with
 * a marker.
 */
bool showsMove(std::string_view diff, const std::string& source, const std::string& file)
{
    const std::string header = "\nrename from " + quoteCStyle(source) + "\nrename to " + quoteCStyle(file) + "\n";
    return diff.starts_with("diff --git ") && diff.find(header) != std::string_view::npos;
}

/** The extent of a diff not read: a version of the file is larger than the limits allow. */
DiffText skipped(DiffExtent extent)
{
    extent.read = DiffExtent::skipped;
    return {{}, extent};
}

} // namespace

GitRepoLoader::Result<DiffText> GitRepoLoader::loadFileDiff(std::filesystem::path repo, std::string file, bool staged,
                                                            DiffLimits limits)
{
    return step(repo, {}, [this, repo, file = std::move(file), staged, limits]() -> Result<DiffText> {
        // Stage 0 named: a path such as "1:a" must not read as stage 1 of "a".
        const std::string indexed = ":0:" + file;
        // Named: g++ 12 mishandles temporaries inside an awaited expression.
        auto sizing = sidesExtent(m_runner, repo, staged ? "HEAD:" + file : indexed, indexed);
        auto sides = co_await std::move(sizing);
        if (!sides)
            co_return std::unexpected(sides.error());
        DiffExtent extent = std::move(*sides);
        std::vector<std::string> args = diffArgs(staged ? argv("--cached") : argv(), file);
        bool noIndex = false;
        if (!staged) {
            const loader::WorkTreeEntry entry = loader::workTreeEntry(repo, file);
            extent.newSize = entry.size;
            if (!extent.oldSize && entry.size) {
                // Not in the index at stage 0: untracked, unless git holds its conflict's stages.
                std::vector<std::string> listing = argv("ls-files", "--stage", "-z", "--", file);
                auto stages = co_await m_runner(repo, std::move(listing));
                if (!stages)
                    co_return std::unexpected(stages.error());
                extent.untracked = stages->empty();
                extent.oldSize.reset();
            }
            if (extent.untracked) {
                // git lists no diff for a file it does not track: its content is all added lines.
                // Only a file or link inside the tree: a FIFO would hold git, a link out leads elsewhere.
                if (!entry.diffable || !confineToWorkTree(repo, file))
                    co_return DiffText{{}, extent};
                args = loader::withLineOptions(argv("diff", "--no-color", "--no-index"));
                args.push_back("--");
                args.push_back("/dev/null");
                args.push_back(file);
                noIndex = true;
            }
        }
        if (passes(extent.oldSize, limits) || passes(extent.newSize, limits))
            co_return skipped(extent);
        auto read = readBoundedDiff(gitPath(), repo, std::move(args), limits, extent, noIndex);
        co_return co_await std::move(read);
    });
}

GitRepoLoader::Result<DiffText> GitRepoLoader::loadMovedFileDiff(std::filesystem::path repo, std::string source,
                                                                 std::string file, DiffLimits limits)
{
    return step(repo, {}, [this, repo, source = std::move(source), file = std::move(file), limits]() -> Result<DiffText> {
        // Named: g++ 12 mishandles temporaries inside an awaited expression.
        auto sizing = sidesExtent(m_runner, repo, "HEAD:" + source, ":0:" + file);
        auto sides = co_await std::move(sizing);
        if (!sides)
            co_return std::unexpected(sides.error());
        DiffExtent extent = std::move(*sides);
        if (passes(extent.oldSize, limits) || passes(extent.newSize, limits))
            co_return skipped(extent);
        auto read = readBoundedDiff(gitPath(), repo, moveDiffArgs(source, file), limits, extent, false);
        DiffText paired = co_await std::move(read);
        if (showsMove(paired.text, source, file)) {
            paired.extent.movedFrom = source;
            co_return paired;
        }
        // Moved no more, or back: what the index holds of the file now.
        auto own = loadFileDiff(repo, file, true, limits);
        co_return co_await std::move(own);
    });
}

GitRepoLoader::Result<DiffText> GitRepoLoader::loadStashFileDiff(std::filesystem::path repo, int index,
                                                                 std::string file, DiffLimits limits)
{
    return step(repo, {}, [this, repo, index, file = std::move(file), limits]() -> Result<DiffText> {
        const std::string ref = makeStashRef(index);
        // Named: g++ 12 mishandles temporaries inside an awaited expression.
        auto sizing = sidesExtent(m_runner, repo, ref + "^:" + file, ref + ":" + file);
        auto sides = co_await std::move(sizing);
        if (!sides)
            co_return std::unexpected(sides.error());
        DiffExtent extent = std::move(*sides);
        std::vector<std::string> args = diffArgs(argv(ref + "^", ref), file);
        if (!extent.oldSize && !extent.newSize) {
            // An untracked file kept by "stash -u" lives only in the stash's third
            // parent, a root commit of the untracked files: shown as added from there,
            // it is what a pop brings back. Without a third parent (git does not know
            // the revision) the file has no diff.
            std::string kept = ref + "^3:" + file;
            auto untrackedSize = co_await blobSize(m_runner, repo, std::move(kept));
            if (!untrackedSize)
                co_return std::unexpected(untrackedSize.error());
            if (*untrackedSize) {
                extent.newSize = *untrackedSize;
                extent.untracked = true;
                args = loader::withLineOptions(argv("diff-tree", "-p", "--root", "--no-commit-id", "--no-color"));
                args.push_back(ref + "^3");
                args.push_back("--");
                args.push_back(file);
            }
        }
        if (passes(extent.oldSize, limits) || passes(extent.newSize, limits))
            co_return skipped(extent);
        auto read = readBoundedDiff(gitPath(), repo, std::move(args), limits, extent, false);
        co_return co_await std::move(read);
    });
}

} // namespace vantor::desktop
