#include "desktop/conflicts/conflictResolutionPage.h"

#include "common/isolatedName.h"
#include "common/textHelpers.h"
#include "desktop/conflicts/conflictFileList.h"
#include "desktop/conflicts/conflictMarkers.h"
#include "desktop/conflicts/threeWayConflictView.h"
#include "desktop/historyPage/historyLoads.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/kit/diffNotice.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/page.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/wrappedBarColumnLayout.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/window.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace vantor::desktop {

namespace asio = boost::asio;
using namespace glimra::ui;

namespace {

/** What one load of the list reads: status's entries and the paths whose conflict the index records as resolved. */
struct MergeState {
    std::vector<MergeFile> files;
    std::vector<std::string> resolvedConflicts;
};

asio::awaitable<std::expected<MergeState, std::error_code>> loadMergeState(std::shared_ptr<GitRepoLoader> loader,
                                                                           std::filesystem::path repository)
{
    auto files = co_await loader->loadMergeFiles(repository);
    if (!files)
        co_return std::unexpected(files.error());
    auto resolved = co_await loader->loadResolvedConflictPaths(repository);
    if (!resolved)
        co_return std::unexpected(resolved.error());
    co_return MergeState { std::move(*files), std::move(*resolved) };
}

/**
 * The file's text and the length of its markers; a length git cannot tell is
 * the default one. A file larger than `readable` bytes is not read (its size
 * says why); none is read past `limit`.
 */
asio::awaitable<std::expected<ConflictFileText, std::error_code>> loadTextAndMarkerSize(
    std::shared_ptr<GitRepoLoader> loader, std::filesystem::path repository, std::string path, std::size_t readable,
    std::size_t limit)
{
    auto size = co_await loader->loadConflictFileSize(repository, path);
    if (!size && size.error() == GitError::cancelled)
        co_return std::unexpected(size.error());
    if (size && *size > readable && *size <= limit) // a larger one fails to read, saying why
        co_return ConflictFileText { {}, defaultConflictMarkerSize, *size };
    auto markerSize = co_await loader->loadConflictMarkerSize(repository, path);
    if (!markerSize && markerSize.error() == GitError::cancelled)
        co_return std::unexpected(markerSize.error());
    auto text = co_await loader->loadConflictFileText(repository, path, limit);
    if (!text)
        co_return std::unexpected(text.error());
    co_return ConflictFileText { std::move(*text), markerSize.value_or(defaultConflictMarkerSize) };
}

/** The lines of every common block, as one conflict whose other side is empty: a file one side deleted. */
ConflictFile modifyDeleteFile(std::string_view text, int markerSize, bool oursKept)
{
    const ConflictFile parsed = parseConflictMarkers(text, markerSize);
    ConflictBlock block;
    block.kind = ConflictBlock::conflict;
    std::vector<std::string>& lines = oursKept ? block.ours : block.theirs;
    std::vector<LineEnding>& endings = oursKept ? block.oursEndings : block.theirsEndings;
    for (const ConflictBlock& common : parsed.blocks) {
        if (common.kind == ConflictBlock::conflict)
            continue;
        for (std::size_t i = 0; i < common.lines.size(); ++i) {
            lines.push_back(common.lines[i]);
            endings.push_back(i < common.lineEndings.size() ? common.lineEndings[i] : LineEnding::lf);
        }
    }
    ConflictFile file;
    file.blocks.push_back(std::move(block));
    file.endsWithNewline = parsed.endsWithNewline;
    return file;
}

std::string describeSide(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return {};
    const char* what = bytes->find('\0') != std::string::npos ? "Binary file" : "Not UTF-8 text";
    return std::string(what) + ", " + countedNoun(bytes->size(), "byte", "bytes");
}

} // namespace

ConflictResolutionPage::ConflictResolutionPage(std::function<asio::any_io_executor()> nextWorkerExecutor,
                                               asio::any_io_executor uiExecutor, std::filesystem::path assetsDir,
                                               vantor::SettingsStore* settingsStore)
    : m_nextWorkerExecutor(std::move(nextWorkerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_assetsDir(std::move(assetsDir))
    , m_loader(settingsStore ? std::make_shared<GitRepoLoader>(settingsStore) : nullptr)
{
    rebuild();
}

ConflictResolutionPage::~ConflictResolutionPage()
{
    stopFileLoad();
    m_viewConnections.clear();
}

// [SECTION] Repository and list

void ConflictResolutionPage::setRepository(std::filesystem::path repository)
{
    stopFileLoad(); // a file of the repository left
    m_repositoryPath = std::move(repository);
    m_selectedPath.clear();
    m_files.clear();
    m_sessionConflicts.clear();
    m_loading = true;
    m_loadFailure.clear();
    rebuild();
    reload();
}

void ConflictResolutionPage::reload()
{
    if (!m_loader || m_repositoryPath.empty())
        return;
    auto completion = [this, alive = std::weak_ptr<bool>(m_alive), requested = m_repositoryPath](
                          std::exception_ptr error, std::expected<MergeState, std::error_code> result) {
        if (alive.expired() || requested != m_repositoryPath)
            return;
        if (result)
            onMergeFilesLoaded(error, std::move(result->files), result->resolvedConflicts);
        else
            onMergeFilesLoaded(error, std::unexpected(result.error()), {});
    };
    asio::co_spawn(m_nextWorkerExecutor(), loadMergeState(m_loader, m_repositoryPath),
                   asio::bind_executor(m_uiExecutor, std::move(completion)));
}

void ConflictResolutionPage::onMergeFilesLoaded(std::exception_ptr error,
                                                std::expected<std::vector<MergeFile>, std::error_code> result,
                                                const std::vector<std::string>& resolvedConflicts)
{
    m_loading = false;
    m_loadFailure = loadFailureText(error, result);
    if (m_loadFailure.empty()) {
        m_files = std::move(*result);
        keepResolvedConflictsListed(resolvedConflicts);
    } else {
        m_files.clear(); // paths read before may be resolved by now
    }
    rebuild();
}

void ConflictResolutionPage::keepResolvedConflictsListed(const std::vector<std::string>& resolvedConflicts)
{
    // A file resolved to HEAD's content is no change for status: it would drop
    // out of the list, and the count with it. The page lists every file it has
    // seen in conflict as long as git still records the file as resolved; an
    // abort or a reset outside the page drops that record, and the file with it.
    for (const MergeFile& file : m_files) {
        if (file.state == 0)
            m_sessionConflicts.insert(file.path);
    }
    std::unordered_set<std::string_view> listed;
    for (const MergeFile& file : m_files)
        listed.insert(file.path);
    const std::unordered_set<std::string_view> resolved(resolvedConflicts.begin(), resolvedConflicts.end());
    std::vector<MergeFile> unchanged;
    for (const std::string& path : m_sessionConflicts) {
        if (!listed.contains(path) && resolved.contains(path))
            unchanged.push_back({ path, 1, 0 });
    }
    if (unchanged.empty())
        return;
    m_files.insert(m_files.end(), std::make_move_iterator(unchanged.begin()), std::make_move_iterator(unchanged.end()));
    // In git's order: by path, byte by byte.
    std::ranges::stable_sort(m_files, {}, &MergeFile::path);
}

void ConflictResolutionPage::rebuild()
{
    // A new view holds nothing: remember the shown file's choices before it goes.
    saveShownChoices();
    m_viewConnections.clear();
    m_fileListPanel = nullptr;
    m_fileListContent = nullptr;
    m_fileList = nullptr;
    m_fileListScroll = nullptr;
    m_view = nullptr;
    m_actionBar = nullptr;
    m_shownPath.clear();
    m_shownText = {};
    m_wholeSides.reset();
    m_wholeSideDeletion = false;
    clearChildren();

    auto column = std::make_unique<FlexLayout>();
    column->setDirection(FlexDirection::Column);
    column->addWidget(buildBreadcrumb(), { .grow = 0, .shrink = 0, .basis = 52, .alignSelf = AlignSelf::Stretch });
    column->addWidget(buildBody(), { .grow = 1, .shrink = 1, .alignSelf = AlignSelf::Stretch });
    setLayout(std::move(column));
    relayout();

    populateActionBar();
    selectAutomatically();
    if (window())
        window()->update();
}

void ConflictResolutionPage::selectAutomatically()
{
    std::string chosen;
    if (!m_selectAfterReload.empty()) {
        bool passed = false;
        for (const MergeFile& file : m_files) {
            if (passed && file.state == 0) {
                chosen = file.path;
                break;
            }
            passed = passed || file.path == m_selectAfterReload;
        }
        m_selectAfterReload.clear();
    }
    if (chosen.empty()) {
        const auto conflicted = std::ranges::find(m_files, 0, &MergeFile::state);
        if (conflicted != m_files.end())
            chosen = conflicted->path;
    }
    if (!chosen.empty())
        selectFile(chosen);
}

std::unique_ptr<Widget> ConflictResolutionPage::buildBreadcrumb()
{
    const Palette& palette = currentPalette();
    auto bar = std::make_unique<Panel>(palette[4], palette[9], Panel::Bottom);
    auto row = std::make_unique<FlexLayout>();
    row->setDirection(FlexDirection::Row);
    row->setAlignItems(AlignItems::Center);
    row->setPadding(0, 20, 0, 20);
    row->addWidget(makeBreadcrumb(breadcrumbRoot, "Resolve conflicts", [this] { backRequested.emit(); }),
                   { .grow = 1, .shrink = 1 });
    bar->setLayout(std::move(row));
    return bar;
}

std::unique_ptr<Widget> ConflictResolutionPage::buildBody()
{
    auto body = std::make_unique<Widget>();
    auto row = std::make_unique<FlexLayout>();
    row->setDirection(FlexDirection::Row);
    row->addWidget(buildFileListPanel(), { .grow = 0, .shrink = 0, .alignSelf = AlignSelf::Stretch });

    // The bar wraps onto further lines where its buttons do not fit one, and grows for them.
    auto right = std::make_unique<Widget>();
    m_actionBar = right->addChild(buildActionBarPanel());
    m_view = right->addChild(std::make_unique<ThreeWayConflictView>());
    m_viewConnections.emplace_back(m_view->changed.connect([this] {
        // A pane click after "Delete file" chooses a side again.
        if (m_wholeSides && m_view && m_view->allResolved())
            m_wholeSideDeletion = false;
        populateActionBar();
    }));
    right->setLayout(std::make_unique<WrappedBarColumnLayout>());
    row->addWidget(std::move(right), { .grow = 1, .shrink = 1, .alignSelf = AlignSelf::Stretch });
    body->setLayout(std::move(row));
    return body;
}

std::unique_ptr<Panel> ConflictResolutionPage::buildActionBarPanel()
{
    const Palette& palette = currentPalette();
    auto bar = std::make_unique<Panel>(palette[5], palette[9], Panel::Bottom);
    bar->setPreferredSize({ 0, actionBarLineHeight });
    return bar;
}

// [SECTION] Selection and file text

void ConflictResolutionPage::saveShownChoices()
{
    // A file handed over as resolved keeps nothing: its choices were dropped with the hand-over.
    if (m_view && m_view->hasContent() && !m_shownPath.empty() && !m_wholeSides && m_shownPath != m_selectAfterReload)
        m_savedChoices.insert_or_assign(m_shownPath, m_view->choices());
}

void ConflictResolutionPage::selectFile(const std::string& path)
{
    if (!m_loader || m_repositoryPath.empty())
        return;
    // Filed under the path the view shows, which differs from the selection while a text is on its way.
    saveShownChoices();
    m_selectedPath = path;
    if (m_wholeTextPath != path)
        m_wholeTextPath.clear(); // a large file asked for is asked for again when the user comes back to it
    const auto entry = std::ranges::find(m_files, path, &MergeFile::path);
    m_selectedKind = entry != m_files.end() ? entry->kind : 0;
    syncFileListSelection();

    // Only the newest file is shown: a load still running for the file left reads for nobody.
    stopFileLoad();
    const std::uint64_t generation = m_textLoadGeneration;
    auto completion = [this, alive = std::weak_ptr<bool>(m_alive), generation, path](
                          std::exception_ptr error, std::expected<ConflictFileText, std::error_code> result) {
        onConflictFileTextLoaded(error, std::move(result), alive, generation, path);
    };
    const std::size_t readable = m_wholeTextPath == path ? m_conflictTextLimit : m_readableConflictBytes;
    auto signal = nextFileLoadSignal();
    spawnLoad(m_fileLoadWorker, m_uiExecutor, m_loader,
              loadTextAndMarkerSize(m_loader, m_repositoryPath, path, readable, m_conflictTextLimit), std::move(signal),
              std::move(completion));
}

std::shared_ptr<asio::cancellation_signal> ConflictResolutionPage::nextFileLoadSignal()
{
    m_fileLoadWorker = m_nextWorkerExecutor();
    m_fileLoadCancellation = std::make_shared<asio::cancellation_signal>();
    return m_fileLoadCancellation;
}

void ConflictResolutionPage::stopFileLoad()
{
    stopLoad(m_fileLoadWorker, m_fileLoadCancellation);
    m_fileLoadCancellation.reset();
    ++m_textLoadGeneration; // an answer already on its way is dropped
}

void ConflictResolutionPage::onConflictFileTextLoaded(std::exception_ptr error,
                                                      std::expected<ConflictFileText, std::error_code> result,
                                                      std::weak_ptr<bool> alive, std::uint64_t generation,
                                                      std::string path)
{
    if (alive.expired() || generation != m_textLoadGeneration || !m_view)
        return;
    m_textAwaitingSides.reset();
    if (std::string failure = loadFailureText(error, result); !failure.empty()) {
        showFileFailure(failure);
        return;
    }
    if (result->largeSize) {
        showLargeFile(*result->largeSize);
        return;
    }
    if (!isViewableText(result->text)) {
        loadConflictSides(path);
        return;
    }
    const bool markerless = countConflicts(parseConflictMarkers(result->text, result->markerSize)) == 0;
    if (markerless && (m_selectedKind == 1 || m_selectedKind == 6)) {
        // git writes no markers when a side is binary: the file then holds one side, which must not pass
        // for a merged text. The sides decide.
        m_textAwaitingSides = std::move(*result);
        loadConflictSides(path);
        return;
    }
    showText(path, std::move(*result));
}

void ConflictResolutionPage::showText(const std::string& path, ConflictFileText text)
{
    saveShownChoices();
    m_wholeSides.reset();
    m_wholeSideDeletion = false;
    // The deleting side is named, not read from the lines: an empty file kept is still kept.
    if (isModifyDelete())
        m_view->setContent(modifyDeleteFile(text.text, text.markerSize, m_selectedKind == 5),
                           m_selectedKind == 5 ? DeletedSide::theirs : DeletedSide::ours);
    else
        m_view->setContent(parseConflictMarkers(text.text, text.markerSize), DeletedSide::none);
    m_shownText = std::move(text);
    m_shownPath = path;
    if (auto saved = m_savedChoices.find(path); saved != m_savedChoices.end())
        m_view->restoreChoices(saved->second);
    populateActionBar();
    if (window())
        window()->update();
}

void ConflictResolutionPage::loadConflictSides(const std::string& path)
{
    const std::uint64_t generation = m_textLoadGeneration;
    auto completion = [this, alive = std::weak_ptr<bool>(m_alive), generation, path](
                          std::exception_ptr error, std::expected<ConflictSides, std::error_code> result) {
        onConflictSidesLoaded(error, std::move(result), alive, generation, path);
    };
    // The text's load has ended: the sides take its place as the selected file's load.
    auto signal = nextFileLoadSignal();
    spawnLoad(m_fileLoadWorker, m_uiExecutor, m_loader, m_loader->loadConflictSides(m_repositoryPath, path),
              std::move(signal), std::move(completion));
}

void ConflictResolutionPage::onConflictSidesLoaded(std::exception_ptr error,
                                                   std::expected<ConflictSides, std::error_code> result,
                                                   std::weak_ptr<bool> alive, std::uint64_t generation,
                                                   std::string path)
{
    if (alive.expired() || generation != m_textLoadGeneration || !m_view)
        return;
    if (std::string failure = loadFailureText(error, result); !failure.empty()) {
        m_textAwaitingSides.reset();
        showFileFailure(failure);
        return;
    }
    const bool oursText = !result->ours || isViewableText(*result->ours);
    const bool theirsText = !result->theirs || isViewableText(*result->theirs);
    if (oursText && theirsText) {
        // Both sides are text after all: the working-tree file is what there is to show and stage.
        if (std::optional<ConflictFileText> text = std::exchange(m_textAwaitingSides, std::nullopt))
            showText(path, std::move(*text));
        return;
    }
    showWholeSides(path, std::move(*result));
}

void ConflictResolutionPage::showWholeSides(const std::string& path, ConflictSides sides)
{
    saveShownChoices();
    ConflictBlock block;
    block.kind = ConflictBlock::conflict;
    if (sides.ours)
        block.ours.push_back(describeSide(sides.ours));
    if (sides.theirs)
        block.theirs.push_back(describeSide(sides.theirs));
    ConflictFile file;
    file.blocks.push_back(std::move(block));
    const DeletedSide deleted = !sides.ours ? DeletedSide::ours : !sides.theirs ? DeletedSide::theirs : DeletedSide::none;
    m_view->setContent(std::move(file), deleted, ConflictContent::sideDescriptions);
    m_wholeSides = std::move(sides);
    m_shownText = {};
    m_wholeSideDeletion = false;
    m_shownPath = path;
    populateActionBar();
    if (window())
        window()->update();
}

void ConflictResolutionPage::showFileFailure(const std::string& failure)
{
    // Nothing of the file is shown, so nothing can be marked resolved; the refresh reads it again.
    saveShownChoices();
    m_wholeSides.reset();
    m_wholeSideDeletion = false;
    m_shownText = {};
    m_shownPath.clear();
    m_view->showFailure(failure);
    populateActionBar();
    if (window())
        window()->update();
}

void ConflictResolutionPage::showLargeFile(std::uint64_t size)
{
    // Nothing of the file is shown, so nothing can be marked resolved until it is.
    saveShownChoices();
    m_wholeSides.reset();
    m_wholeSideDeletion = false;
    m_shownText = {};
    m_shownPath.clear();
    DiffNotice notice;
    notice.lines = { "This file is large (" + byteSizeText(size) + "), so it is not shown",
                     "Showing it takes a while and much memory" };
    notice.offersWholeDiff = true;
    m_view->showNotice(makeDiffNotice(notice, [this] { showWholeFile(); }, "Show file anyway"), notice.lines.front());
    populateActionBar();
    if (window())
        window()->update();
}

void ConflictResolutionPage::showWholeFile()
{
    if (m_selectedPath.empty())
        return;
    m_wholeTextPath = m_selectedPath;
    // Later: the button that asked is the view's child, which selecting the file again clears.
    asio::post(m_uiExecutor, [this, alive = std::weak_ptr<bool>(m_alive), path = m_selectedPath] {
        if (!alive.expired() && path == m_selectedPath && path == m_wholeTextPath)
            selectFile(path);
    });
}

bool ConflictResolutionPage::viewShowsSelection() const
{
    return m_view && m_view->hasContent() && !m_selectedPath.empty() && m_shownPath == m_selectedPath;
}

// [SECTION] Resolving

void ConflictResolutionPage::markResolved()
{
    if (!viewShowsSelection())
        return;
    const std::filesystem::path path(m_selectedPath);
    if (m_wholeSides) {
        const std::optional<std::string>* kept = nullptr;
        if (!m_wholeSideDeletion) {
            if (!m_view->allResolved())
                return;
            kept = m_view->choices().front() == oursChoice ? &m_wholeSides->ours : &m_wholeSides->theirs;
        }
        m_savedChoices.erase(m_selectedPath);
        m_selectAfterReload = m_selectedPath;
        if (!kept || !*kept)
            removeConflictedFileRequested.emit(path);
        else
            stageResolvedFileRequested.emit(path, **kept); // the side's bytes, unchanged
        return;
    }
    if (!m_view->allResolved())
        return;
    if (m_view->fileDeleted() && m_view->deletionChosen()) {
        m_savedChoices.erase(m_selectedPath);
        m_selectAfterReload = m_selectedPath;
        removeConflictedFileRequested.emit(path);
        return;
    }
    // A kept file is staged as it is on disk; any other, as composed.
    std::optional<std::string> merged;
    if (!m_view->fileDeleted())
        merged = m_view->mergedText();
    if (!confirmStagingMarkers(merged ? *merged : m_shownText.text))
        return;
    m_savedChoices.erase(m_selectedPath);
    m_selectAfterReload = m_selectedPath;
    stageResolvedFileRequested.emit(path, std::move(merged));
}

bool ConflictResolutionPage::confirmStagingMarkers(std::string_view staged)
{
    if (!holdsConflictMarkers(staged, m_shownText.markerSize))
        return true;
    if (!window())
        return false; // nobody to tell
    const std::uint64_t generation = m_textLoadGeneration;
    const std::string path = m_selectedPath;
    const int answer = MessageBox::showModal(window(), "Stage with conflict markers?",
                                             "\"" + isolatedName(path) + "\" still holds conflict markers. Stage it as it is?",
                                             MessageBox::Buttons::YesNo);
    // The box ran the event loop: the page may show another file or another repository by now.
    return answer == 1 && generation == m_textLoadGeneration && path == m_selectedPath && viewShowsSelection();
}

void ConflictResolutionPage::stageAsIs()
{
    // Only a file the page has shown: staging one still loading would mark unseen markers resolved.
    if (!viewShowsSelection() || m_wholeSides)
        return;
    if (!confirmStagingMarkers(m_shownText.text))
        return;
    m_savedChoices.erase(m_selectedPath);
    m_selectAfterReload = m_selectedPath;
    stageResolvedFileRequested.emit(std::filesystem::path(m_selectedPath), std::nullopt);
}

void ConflictResolutionPage::chooseWholeSide(int choice)
{
    if (!m_wholeSides || !m_view || !m_view->hasContent())
        return;
    if (choice == oursChoice || choice == theirsChoice) {
        m_wholeSideDeletion = false;
        if (choice == oursChoice)
            m_view->useLeft();
        else
            m_view->useRight();
        return;
    }
    m_view->restoreChoices({ unresolvedChoice });
    m_wholeSideDeletion = true;
    populateActionBar();
}

} // namespace vantor::desktop
