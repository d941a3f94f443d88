#include "desktop/historyPage/historyPage.h"

#include "common/heapReserve.h"
#include "common/heapTuning.h"
#include "common/isolatedName.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/detailPatches.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/cellTextCache.h"
#include "desktop/historyPage/commitCellWarmup.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/historyLoads.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/kit/toolbarIconButton.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/fallbackFaceWarmup.h"
#include "glimra/ui/font.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textLayoutWarmup.h"
#include "glimra/ui/textResources.h"
#include "glimra/ui/label.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/window.h"

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

namespace vantor::desktop {

using glimra::ui::FlexDirection;
using glimra::ui::FlexItem;

HistoryPage::HistoryPage(std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
    boost::asio::any_io_executor uiExecutor, std::filesystem::path assetsDir, vantor::SettingsStore* settingsStore)
    : m_nextWorkerExecutor(std::move(nextWorkerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_assetsDir(std::move(assetsDir))
{
    if (settingsStore)
        m_loader = std::make_shared<GitRepoLoader>(settingsStore);
    showMessage("No repository open");
    // Begun with the window, the warm-up is rendered while the rest of it is
    // made: a client reopening a repository as it starts would otherwise
    // render its tabs' and message's glyphs in its very first frame.
    if (m_loader)
        warmCommitCells();
}

HistoryPage::~HistoryPage()
{
    stopRepositoryLoads();
    stopDetailLoad();
    m_tableConnections.clear();
    // The pager and the overlays point at each other and at the table: drop
    // the view while everything it points at still exists.
    m_historyTable = nullptr;
    m_commitPager.reset();
    clearChildren();
}

boost::asio::any_io_executor HistoryPage::workerExecutor()
{
    if (!m_cachedWorkerExecutor)
        m_cachedWorkerExecutor = m_nextWorkerExecutor();
    return m_cachedWorkerExecutor;
}

namespace {

/** Hands `warmup` to the UI thread's caches a slice a turn, so that no frame waits for it, then calls `done` there. */
void adoptCommitCellWarmup(boost::asio::any_io_executor ui, std::shared_ptr<CommitCellWarmup> warmup,
    std::function<void()> done)
{
    boost::asio::post(ui, [ui, warmup = std::move(warmup), done = std::move(done)]() mutable {
        if (warmup->adoptSome())
            done();
        else
            adoptCommitCellWarmup(std::move(ui), std::move(warmup), std::move(done));
    });
}

/** What the workers rendering one warm-up share: the parts still rendering, and where to hand it over. */
struct CommitCellWarmupRun {
    std::shared_ptr<CommitCellWarmup> warmup;
    boost::asio::any_io_executor ui;
    std::function<void()> done;
    std::atomic<std::size_t> partsLeft;
};

/**
 * Renders `part` of the run's warm-up on `worker` a slice a turn, so that
 * loads sharing the thread interleave; the last part to finish hands the
 * warm-up over.
 */
void renderCommitCellWarmupPart(boost::asio::any_io_executor worker, std::shared_ptr<CommitCellWarmupRun> run,
    std::size_t part)
{
    boost::asio::post(worker, [worker, run = std::move(run), part]() mutable {
        if (!run->warmup->renderSome(part)) {
            renderCommitCellWarmupPart(std::move(worker), std::move(run), part);
            return;
        }
        if (run->partsLeft.fetch_sub(1) == 1)
            adoptCommitCellWarmup(run->ui, std::move(run->warmup), std::move(run->done));
    });
}

/** Renders every part of `warmup` on the workers, then hands it to the UI thread's caches and calls `done` there. */
void startCommitCellWarmup(const std::function<boost::asio::any_io_executor()>& nextWorkerExecutor,
    boost::asio::any_io_executor ui, std::shared_ptr<CommitCellWarmup> warmup, std::function<void()> done)
{
    auto run = std::make_shared<CommitCellWarmupRun>();
    run->warmup = std::move(warmup);
    run->ui = std::move(ui);
    run->done = std::move(done);
    // The last part to finish hands the warm-up over and lets go of it, maybe
    // before this loop has started the others' last: it counts them first.
    const std::size_t parts = run->warmup->parts();
    if (parts == 0) {
        boost::asio::post(run->ui, std::move(run->done));
        return;
    }
    run->partsLeft = parts;
    for (std::size_t part = 0; part < parts; ++part)
        renderCommitCellWarmupPart(nextWorkerExecutor(), run, part);
}

/**
 * Opens the faces the window's fallback takes for characters the rows' fonts
 * lack (Chinese, say) on workers, a face each, and hands them to the window's
 * fonts. Opening a CJK face costs milliseconds, twice, in the frame that
 * first shows such rows otherwise. The rows do not wait for it: a frame that
 * needs a face a worker is opening waits for that one instead of opening it
 * again. Calls `done` on the UI thread once they are handed over; false,
 * and no call, when there is nothing to open.
 */
bool warmFallbackFaces(const std::function<boost::asio::any_io_executor()>& nextWorkerExecutor,
    boost::asio::any_io_executor ui, std::function<void()> done)
{
    auto* resources = glimra::ui::TextResources::current();
    if (!resources)
        return false;
    std::vector<glimra::gfx::FontStyle> styles;
    for (const glimra::gfx::ScaledFont& font : commitCellFonts()) {
        const glimra::gfx::FontStyle style = font.typeface().style();
        if (std::find(styles.begin(), styles.end(), style) == styles.end())
            styles.push_back(style);
    }
    auto warmup = std::make_shared<glimra::ui::FallbackFaceWarmup>(resources->fonts(), styles);
    if (warmup->size() == 0)
        return false;
    auto facesLeft = std::make_shared<std::atomic<std::size_t>>(warmup->size());
    for (std::size_t face = 0; face < warmup->size(); ++face) {
        boost::asio::post(nextWorkerExecutor(), [ui, warmup, facesLeft, face, done] {
            warmup->open(face);
            if (facesLeft->fetch_sub(1) != 1)
                return;
            boost::asio::post(ui, [warmup, done] {
                if (auto* resources = glimra::ui::TextResources::current())
                    warmup->adoptInto(resources->fonts());
                done();
            });
        });
    }
    return true;
}

} // namespace

/** Commits copied with their texts, for work on them that may outlast the batch they came in. */
struct HistoryPage::KeptCommits {
    std::vector<std::string> texts; // each commit's author, then its subject
    std::vector<ParsedCommit> commits; // their views point into `texts`

    explicit KeptCommits(std::span<const ParsedCommit> from)
    {
        texts.reserve(2 * from.size()); // never moved again: the views stay valid
        commits.reserve(from.size());
        for (const ParsedCommit& commit : from) {
            const std::string& author = texts.emplace_back(commit.author);
            const std::string& subject = texts.emplace_back(commit.subject);
            commits.push_back(ParsedCommit { commit.id, commit.authorTime, author, subject, {} });
        }
    }
    KeptCommits(const KeptCommits&) = delete;
    KeptCommits& operator=(const KeptCommits&) = delete;
};

namespace {

/**
 * Memory the first frames of the process's first repository allocate on the
 * UI thread: its heap would otherwise grow page by page as they write it.
 */
constexpr std::size_t firstFramesHeap = 4u << 20;

} // namespace

void HistoryPage::warmCommitCells()
{
    if (!m_nextWorkerExecutor || !m_uiExecutor)
        return;
    // Once a process, and kept for its life: the reserve's highest block
    // holds the others in the heap. Taking them costs the UI thread a fault a
    // block, in a slice of their own; a worker writes the rest.
    static bool heapReserved = false;
    if (!std::exchange(heapReserved, true)) {
        boost::asio::post(m_uiExecutor, [worker = m_nextWorkerExecutor()] {
            static const auto reserve = std::make_shared<HeapReserve>(firstFramesHeap);
            boost::asio::post(worker, [reserve = reserve] {
                reserve->touch();
                reserve->release();
            });
        });
    }
    // Faces the window's fonts keep for good once they have them. Opening a
    // repository as the page is made would otherwise start a second warm-up
    // of the faces the first is still opening.
    if (!m_fallbackFacesWarming) {
        m_fallbackFacesWarming = warmFallbackFaces(m_nextWorkerExecutor, m_uiExecutor,
            [this, alive = std::weak_ptr<bool>(m_aliveFlag)] {
                if (alive.lock())
                    m_fallbackFacesWarming = false;
            });
    }
    // Asked of the caches themselves: they let go of an earlier warm-up's
    // glyphs and marks as other text and looks come (a theme switched back).
    const Palette& palette = currentPalette();
    if (m_commitCellsWarming || CommitCellWarmup::isKeptOnThisThread(palette))
        return;
    m_commitCellsWarming = true;
    startCommitCellWarmup(m_nextWorkerExecutor, m_uiExecutor, std::make_shared<CommitCellWarmup>(palette),
        [this, alive = std::weak_ptr<bool>(m_aliveFlag)] {
            if (alive.lock())
                onCommitCellsWarm();
        });
}

void HistoryPage::onCommitCellsWarm()
{
    m_commitCellsWarming = false;
    if (m_commitPager && m_firstRowsGlyphWarmups == 0)
        m_commitPager->releaseFirstRowsForView();
}

std::size_t HistoryPage::firstCommitsRows() const
{
    // The table centres HEAD's row once it knows it: where that row lies in
    // the lower half of the first screen, it shows half a screen more.
    const std::size_t screenRows = firstScreenRows();
    return screenRows + screenRows / 2;
}

std::optional<HistoryPage::FirstScreenCommits> HistoryPage::firstScreenCommits(std::span<const ParsedCommit> commits,
    std::size_t firstRow) const
{
    const std::size_t screenRows = firstCommitsRows();
    if (firstRow >= screenRows || !m_nextWorkerExecutor || !m_uiExecutor || !m_commitPager)
        return std::nullopt;
    FirstScreenCommits shown { commits.first(std::min(commits.size(), screenRows - firstRow)) };
    // The table makes HEAD's row current once it knows it: until then any row may be.
    shown.currentRow = CommitCellWarmup::anyRow;
    shown.headRow = shown.commits.size();
    if (const auto head = parsePartialSHA1(m_snapshot.headHash); head && m_snapshot.headHash.size() == 40) {
        const auto found = std::ranges::find(shown.commits, *head, &ParsedCommit::id);
        shown.currentRow = shown.headRow = std::size_t(found - shown.commits.begin());
    }
    return shown;
}

bool HistoryPage::warmFirstRowsGlyphs(std::span<const ParsedCommit> commits, std::size_t firstRow)
{
    // The warm-up of the cells renders the characters most histories draw;
    // a history written in another script (Chinese, say) would have its
    // first frame render each of its glyphs, tens of microseconds apiece.
    if (const auto shown = firstScreenCommits(commits, firstRow)) {
        auto kept = std::make_shared<const KeptCommits>(shown->commits);
        afterTextLayoutWarmup(CommitCellWarmup::textsOfRows(shown->commits, shown->currentRow),
            [this, kept, currentRow = shown->currentRow, headRow = shown->headRow] {
                layOutFirstRows(kept, currentRow, headRow, CommitCellWarmup::ofNoRows(), 0);
            });
    }
    return firstRow + commits.size() < firstCommitsRows();
}

int HistoryPage::badgeCellWidth() const
{
    // Before the table is laid out, the window's width bounds the message column's.
    if (m_historyTable && m_historyTable->columns().size() > 1 && m_historyTable->width() > 0)
        return m_historyTable->columns()[1].width;
    return window() ? window()->width() : width();
}

void HistoryPage::warmFirstRowsBadges(const FirstScreenCommits& shown)
{
    const CommitPager* pager = m_commitPager.get();
    const auto refsOf = [pager](const PartialSHA1& id) { return pager->refsOf(id); };
    auto kept = std::make_shared<const KeptCommits>(shown.commits);
    afterTextLayoutWarmup(CommitCellWarmup::textsOfBadges(shown.commits, shown.headRow, float(badgeCellWidth()), refsOf),
        [this, kept, headRow = shown.headRow, refsOf] {
            // Called only while the pager is the one asked above.
            startFirstRowsWarmup(CommitCellWarmup::ofBadges(kept->commits, headRow, float(badgeCellWidth()), refsOf));
        });
}

void HistoryPage::layOutFirstRows(std::shared_ptr<const KeptCommits> kept, std::size_t currentRow, std::size_t headRow,
    std::shared_ptr<CommitCellWarmup> warmup, std::size_t nextRow)
{
    // A few milliseconds of rows a turn: a screen and a half of them, each
    // subject in both weights, would take the UI thread more than a frame's
    // time in a script that is shaped.
    constexpr auto turnBudget = std::chrono::milliseconds(2);
    nextRow = warmup->addRows(kept->commits, currentRow, nextRow, std::chrono::steady_clock::now() + turnBudget);
    if (nextRow < kept->commits.size()) {
        ++m_firstRowsGlyphWarmups;
        m_commitPager->holdFirstRowsForView(m_firstRowsWarmupWait);
        boost::asio::post(m_uiExecutor, [this, alive = std::weak_ptr<bool>(m_aliveFlag), pager = m_commitPager.get(), kept,
                                            currentRow, headRow, warmup, nextRow] {
            if (!alive.lock())
                return;
            if (m_commitPager.get() == pager)
                layOutFirstRows(kept, currentRow, headRow, warmup, nextRow);
            endFirstRowsWarmupPart();
        });
        return;
    }
    startFirstRowsWarmup(std::move(warmup));
    warmFirstRowsBadges({ kept->commits, currentRow, headRow }); // the labels came first
}

void HistoryPage::endFirstRowsWarmupPart()
{
    if (--m_firstRowsGlyphWarmups == 0 && m_commitPager && !m_commitCellsWarming)
        m_commitPager->releaseFirstRowsForView();
}

void HistoryPage::afterTextLayoutWarmup(std::vector<glimra::ui::TextLayoutWarmup::Text> texts, std::function<void()> then)
{
    // Laying out the first text in a script the fonts lack (Hebrew, Arabic,
    // Devanagari) asks fontconfig for its face and has HarfBuzz read the
    // face and plan its shaping: milliseconds of the UI thread in the turn
    // the rows come in. A worker does that while the rows wait, and the UI
    // thread lays the texts out after, in a fraction of the time.
    auto* resources = glimra::ui::TextResources::current();
    auto warmup = resources ? std::make_shared<glimra::ui::TextLayoutWarmup>(resources->fonts(), std::move(texts)) : nullptr;
    if (!warmup || warmup->isEmpty()) {
        then();
        return;
    }
    ++m_firstRowsGlyphWarmups;
    m_commitPager->holdFirstRowsForView(m_firstRowsWarmupWait);
    auto done = [this, alive = std::weak_ptr<bool>(m_aliveFlag), pager = m_commitPager.get(), warmup,
                    then = std::move(then)] {
        if (!alive.lock())
            return;
        if (auto* resources = glimra::ui::TextResources::current())
            warmup->adoptInto(resources->fonts());
        if (m_commitPager.get() == pager)
            then();
        endFirstRowsWarmupPart();
    };
    boost::asio::post(m_nextWorkerExecutor(), [warmup, ui = m_uiExecutor, done = std::move(done)]() mutable {
        warmup->run();
        boost::asio::post(ui, std::move(done));
    });
}

void HistoryPage::startFirstRowsWarmup(std::shared_ptr<CommitCellWarmup> warmup)
{
    if (warmup->isEmpty())
        return;
    ++m_firstRowsGlyphWarmups;
    m_commitPager->holdFirstRowsForView(m_firstRowsWarmupWait);
    startCommitCellWarmup(m_nextWorkerExecutor, m_uiExecutor, std::move(warmup),
        [this, alive = std::weak_ptr<bool>(m_aliveFlag)] {
            if (alive.lock())
                endFirstRowsWarmupPart();
        });
}

void HistoryPage::warmViewIcons()
{
    // Rasterising them from SVG would add a millisecond or more to the slice
    // that first shows the repository's view.
    if (!m_nextWorkerExecutor)
        return;
    const Palette& palette = currentPalette();
    boost::asio::post(m_nextWorkerExecutor(), [dir = m_assetsDir, text = palette[12], muted = palette[13]] {
        for (const char* file : { "gitBranch.svg", "terminal.svg" })
            loadTintedSvgIcon(dir / file, text, statusIconSize);
        for (int size : { 14, 16 }) // the details toggle, shown and collapsed
            loadTintedSvgIcon(dir / "sidebar.svg", muted, size);
    });
}

void HistoryPage::repaintWindow()
{
    if (window())
        window()->update();
}

void HistoryPage::dropRepositoryView()
{
    m_tableConnections.clear();
    m_historyTable = nullptr;
    m_historyFailureLabel = nullptr;
    m_statusStrip = nullptr;
    m_detailPanel = nullptr;
    m_detailHost = nullptr;
    m_detailToggleButton = nullptr;
    m_scrollPatchesTo = nullptr;
    m_rowDragRows.clear();
    m_rowDragFeedback = nullptr;
}

void HistoryPage::showMessage(const std::string& text)
{
    dropRepositoryView();
    m_pendingJump.reset();
    m_commitPager.reset();
    clearChildren();
    m_message = text;
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(FlexDirection::Column);
    layout->setJustifyContent(glimra::ui::JustifyContent::Center);
    layout->setAlignItems(glimra::ui::AlignItems::Center);
    layout->addWidget(makeStyledLabel(text, currentPalette()[13], uiFont(400, 14)), FlexItem { .grow = 0, .shrink = 1 });
    setLayout(std::move(layout));
    relayout();
    repaintWindow();
}

void HistoryPage::setRepository(std::filesystem::path path)
{
    // Nothing read from the previous repository describes this one: until its
    // own load lands (or when it fails) the page has no snapshot to hand out
    // or to refresh.
    m_snapshot = {};
    m_repository = path;
    m_loadFailed = false;
    m_refreshOwed = false;
    m_detailFailure.clear();
    showMessage("Loading " + isolatedName(path.filename().string()) + " \xE2\x80\xA6");
    if (!m_loader) {
        showMessage("Error: git loader not available");
        return;
    }
    stopRepositoryLoads();
    stopDetailLoad(); // the details of a commit of the repository left
    warmCommitCells();
    warmViewIcons();
    const std::uint64_t generation = ++m_loadGeneration;
    const std::string repoPath = path.string();
    spawnLoad(workerExecutor(), m_uiExecutor, m_loader, m_loader->loadEssentials(std::move(path)), newLoadSignal(),
        [this, alive = std::weak_ptr<bool>(m_aliveFlag), generation](std::exception_ptr error, Loaded<RepoSnapshot> result) {
            if (alive.lock())
                onRepositoryLoaded(error, std::move(result), generation);
        });
    // The history streams while the rest loads: its first rows are what the
    // view shows first. A load that fails drops it with the view.
    startHistory(repoPath);
}

void HistoryPage::closeRepository()
{
    stopRepositoryLoads();
    stopDetailLoad();
    // Answers still on their way describe the repository closed.
    ++m_loadGeneration;
    m_detailSectionsWaiting = 0;
    m_snapshot = {};
    m_repository.clear();
    m_loadFailed = false;
    m_refreshOwed = false;
    m_detailFailure.clear();
    // The heaps keep what is freed at their tops for their next growth: a
    // closed history of a million commits would stay resident until the next
    // one, most of it in the heaps of the workers that read it.
    beginReturningFreedHeap();
    m_detailPatches.reset();
    showMessage("No repository open"); // drops the view and the pager with its store, graph and search
    CellTextCache::forThisThread().clear();
    // After what the pager handed to workers to free.
    if (m_nextWorkerExecutor)
        boost::asio::post(workerExecutor(), [] { returnFreedHeap(); });
    else
        returnFreedHeap();
}

std::shared_ptr<boost::asio::cancellation_signal> HistoryPage::newLoadSignal()
{
    return m_repositoryLoads.add(workerExecutor());
}

void HistoryPage::stopRepositoryLoads()
{
    m_repositoryLoads.stopAll();
}

void HistoryPage::onRepositoryLoaded(std::exception_ptr error, Loaded<RepoSnapshot> result, std::uint64_t generation)
{
    if (generation != m_loadGeneration)
        return;
    if (std::string failure = loadFailureText(error, result); !failure.empty()) {
        m_loadFailed = true;
        m_refreshOwed = false; // the next refresh loads it anew
        showMessage("Error: " + failure);
        repositoryLoadFailed.emit(failure);
        return;
    }
    m_snapshot = std::move(*result);
    m_detailPatches.reset(); // the patches of the previous details
    buildRepositoryView();
    snapshotChanged.emit();
    // git reading the status, the tags and HEAD's details beside the history
    // would slow its first rows down: these loads wait for them.
    m_detailSectionsWaiting = generation;
    spawnWaitingDetailSections();
    // The load read the repository before the refresh was asked; the detail sections read it after.
    if (std::exchange(m_refreshOwed, false))
        readRepositoryAgain(Sections::readAfterTheLoad);
}

bool HistoryPage::isCurrent(std::exception_ptr error, std::uint64_t generation, const std::string& repoPath) const
{
    // A refresh started while another repository was loading asked about the
    // previous one: its answer must not land in the new repository's snapshot.
    return !error && generation == m_loadGeneration && repoPath == m_snapshot.repoPath;
}

void HistoryPage::refreshEssentials()
{
    if (m_loader && m_loadFailed) {
        setRepository(m_repository);
        return;
    }
    if (!m_loader || m_snapshot.repoPath.empty()) {
        // The load still running read the repository before the refresh was asked for.
        m_refreshOwed = m_loader && !m_repository.empty();
        return;
    }
    readRepositoryAgain(Sections::readToo);
}

void HistoryPage::readRepositoryAgain(Sections sections)
{
    if (pagerStreamsSnapshot() && m_commitPager->streamFailure()) {
        m_commitPager->resetAndRestream(m_commitPager->repoPath(), "--all");
        m_commitPager->kickoffTotalCount();
    }
    if (!m_detailFailure.empty() && m_historyTable) {
        if (const auto row = m_historyTable->currentRow())
            loadDetailForRow(*row);
    }
    const std::filesystem::path path(m_snapshot.repoPath);
    const std::uint64_t generation = m_loadGeneration;
    const std::string repoPath = m_snapshot.repoPath;
    auto executor = workerExecutor();
    const bool readsSections = sections == Sections::readToo;
    auto remaining = std::make_shared<std::atomic<int>>(readsSections ? 4 : 1);
    const std::weak_ptr<bool> alive = m_aliveFlag;
    Done done = [this, alive, remaining] {
        if (remaining->fetch_sub(1) == 1 && alive.lock())
            snapshotChanged.emit();
    };
    // Each read ends with the repository: moving on from it stops them.
    spawnLoad(executor, m_uiExecutor, m_loader, m_loader->loadEssentials(path), newLoadSignal(),
        [this, alive, generation, repoPath, done](std::exception_ptr error, Loaded<RepoSnapshot> result) {
            if (alive.lock())
                onEssentialsLoaded(error, std::move(result), generation, repoPath, done);
        });
    if (!readsSections)
        return;
    spawnLoad(executor, m_uiExecutor, m_loader, m_loader->loadTags(path), newLoadSignal(),
        [this, alive, generation, repoPath, done](std::exception_ptr error, Loaded<TagsInfo> result) {
            if (alive.lock())
                applyTags(error, std::move(result), generation, repoPath, done);
        });
    spawnLoad(executor, m_uiExecutor, m_loader, m_loader->loadStatus(path), newLoadSignal(),
        [this, alive, generation, repoPath, done](std::exception_ptr error, Loaded<StatusInfo> result) {
            if (alive.lock())
                applyStatus(error, std::move(result), generation, repoPath, done);
        });
    // A stash, pop or drop changes the count the sidebar shows.
    spawnLoad(executor, m_uiExecutor, m_loader, m_loader->loadStashCount(path), newLoadSignal(),
        [this, alive, generation, repoPath, done](std::exception_ptr error, Loaded<int> result) {
            if (alive.lock())
                applyStashCount(error, std::move(result), generation, repoPath, done);
        });
    // The user may have switched the git installation since the strip read its version.
    if (!m_versionGit.empty())
        spawnGitVersionLoad(generation, newLoadSignal(), m_versionGit);
}

namespace {

/** The version of a git as the status strip shows it, and which git told it. */
struct GitVersionRead {
    std::filesystem::path git;
    std::string version;
};

/**
 * On the worker that runs it: the version of the git `loader` runs, unless
 * that git is `shownGit`. Which git runs is asked here, off the UI thread:
 * the answer looks at the git's file, which may lie on a share that stopped
 * answering.
 */
boost::asio::awaitable<std::expected<std::optional<GitVersionRead>, std::error_code>> versionOfGitInUse(
    std::shared_ptr<GitRepoLoader> loader, std::filesystem::path repo, std::filesystem::path shownGit)
{
    std::filesystem::path git = loader->gitPath();
    if (!shownGit.empty() && git == shownGit)
        co_return std::nullopt;
    auto version = co_await loader->loadVersion(std::move(repo));
    if (!version)
        co_return std::unexpected(version.error());
    co_return GitVersionRead { std::move(git), std::move(*version) };
}

} // namespace

void HistoryPage::spawnGitVersionLoad(std::uint64_t generation, std::shared_ptr<boost::asio::cancellation_signal> cancellation,
    std::filesystem::path shownGit)
{
    spawnLoad(workerExecutor(), m_uiExecutor, m_loader,
        versionOfGitInUse(m_loader, std::filesystem::path(m_snapshot.repoPath), std::move(shownGit)), std::move(cancellation),
        [this, alive = std::weak_ptr<bool>(m_aliveFlag), generation](std::exception_ptr error,
            std::expected<std::optional<GitVersionRead>, std::error_code> result) {
            if (alive.lock() && !error && result && *result)
                applyGitVersion(std::move((*result)->git), std::move((*result)->version), generation);
        });
}

void HistoryPage::onEssentialsLoaded(std::exception_ptr error, Loaded<RepoSnapshot> result, std::uint64_t generation,
    std::string repoPath, const Done& done)
{
    if (!isCurrent(error, generation, repoPath) || !result) {
        if (done)
            done();
        return;
    }
    RepoSnapshot& loaded = *result;
    m_snapshot.sequencerState = loaded.sequencerState;
    m_snapshot.branches = std::move(loaded.branches);
    m_snapshot.remotes = std::move(loaded.remotes);
    m_snapshot.currentBranch = std::move(loaded.currentBranch);
    m_snapshot.ahead = loaded.ahead;
    m_snapshot.behind = loaded.behind;
    m_snapshot.hasUpstream = loaded.hasUpstream;
    m_snapshot.originOwnerPath = std::move(loaded.originOwnerPath);
    std::string oldHead = std::exchange(m_snapshot.headHash, loaded.headHash);
    m_snapshot.headResolved = loaded.headResolved;
    const bool headUnchanged = oldHead == m_snapshot.headHash;
    // The details stay those of the commit the panel shows, whole: the
    // loaded record names only HEAD's id, not its author, message or files.
    // A pager that streams a repository still loading is not this snapshot's history.
    if (pagerStreamsSnapshot()) {
        if (headUnchanged)
            m_commitPager->reloadRefMap();
        else
            m_commitPager->updateFrom(std::move(oldHead), m_snapshot.headHash);
    }
    if (!m_statusStrip)
        buildRepositoryView();
    else
        refreshStatusStrip();
    if (done)
        done();
    else
        snapshotChanged.emit();
}

void HistoryPage::applyStatus(std::exception_ptr error, Loaded<StatusInfo> result, std::uint64_t generation,
    const std::string& repoPath, const Done& done)
{
    if (isCurrent(error, generation, repoPath) && result) {
        m_snapshot.clean = result->clean;
        m_snapshot.added = result->added;
        m_snapshot.modified = result->modified;
        m_snapshot.deleted = result->deleted;
        m_snapshot.conflicted = result->conflicted;
        m_snapshot.statusKnown = true;
        refreshStatusStrip();
        if (!done)
            snapshotChanged.emit();
    }
    if (done)
        done();
}

void HistoryPage::applyTags(std::exception_ptr error, Loaded<TagsInfo> result, std::uint64_t generation,
    const std::string& repoPath, const Done& done)
{
    if (isCurrent(error, generation, repoPath) && result) {
        m_snapshot.tags = std::move(result->tags);
        m_snapshot.tagCount = result->count;
        if (!done)
            snapshotChanged.emit();
    }
    if (done)
        done();
}

void HistoryPage::applyStashCount(std::exception_ptr error, Loaded<int> result, std::uint64_t generation,
    const std::string& repoPath, const Done& done)
{
    if (isCurrent(error, generation, repoPath) && result) {
        m_snapshot.stashCount = *result;
        if (!done)
            snapshotChanged.emit();
    }
    if (done)
        done();
}

void HistoryPage::applyGitVersion(std::filesystem::path git, std::string version, std::uint64_t generation)
{
    if (generation != m_loadGeneration)
        return;
    m_versionGit = std::move(git);
    m_snapshot.gitVersion = std::move(version);
    refreshStatusStrip();
    snapshotChanged.emit();
}

void HistoryPage::buildRepositoryView()
{
    dropRepositoryView();
    clearChildren();
    m_message.clear();
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(FlexDirection::Column);
    layout->addWidget(buildHistoryArea(),
        FlexItem { .grow = 1, .shrink = 1, .alignSelf = glimra::ui::AlignSelf::Stretch });
    m_statusStrip = layout->addWidget(buildStatusStrip(),
        FlexItem { .grow = 0, .shrink = 0, .basis = 26, .alignSelf = glimra::ui::AlignSelf::Stretch });
    setLayout(std::move(layout));
    relayout();
    repaintWindow();
    if (m_commitPager && m_commitPager->indexedCount() > 0)
        onPagerRowsChanged(); // rows streamed before the table existed: HEAD's row is selected now
}

std::unique_ptr<glimra::ui::Widget> HistoryPage::buildHistoryArea()
{
    auto area = std::make_unique<glimra::ui::Widget>();
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(FlexDirection::Row);
    layout->addWidget(buildHistoryTab(), FlexItem { .grow = 1, .shrink = 1, .alignSelf = glimra::ui::AlignSelf::Stretch });
    layout->addWidget(buildDetailPanelHost(), FlexItem { .grow = 0, .shrink = 0, .alignSelf = glimra::ui::AlignSelf::Stretch });
    area->setLayout(std::move(layout));
    return area;
}

std::unique_ptr<glimra::ui::Widget> HistoryPage::buildStatusStrip()
{
    const Palette& palette = currentPalette();
    auto strip = std::make_unique<Panel>(palette[2], palette[9], Panel::Top);
    populateStatusStrip(*strip);
    return strip;
}

void HistoryPage::refreshStatusStrip()
{
    if (!m_statusStrip)
        return;
    m_statusStrip->clearChildren();
    populateStatusStrip(*m_statusStrip);
    m_statusStrip->relayout();
    m_statusStrip->update();
}

} // namespace vantor::desktop
