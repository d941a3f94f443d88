// The conflict page's left pane: the entries of the merge state in a
// resizable column that collapses into a narrow strip.

#include "desktop/conflicts/conflictFileList.h"
#include "desktop/conflicts/conflictResolutionPage.h"

#include "desktop/kit/activitySpinner.h"
#include "desktop/kit/fittedScrollPane.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/kit/toolbarIconButton.h"
#include "glimra/ui/application.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/scrollView.h"

#include <algorithm>
#include <fmt/format.h>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Serves as both minimum and maximum width of the collapsed panel, which pins it to this size.
constexpr int fileListCollapsedWidth = 44;

} // namespace

// Builds the panel in the state m_fileListCollapsed asks for. toggleFileList applies the same
// edges and limits to an existing panel, so a change to either place belongs in both.
std::unique_ptr<ResizablePanel> ConflictResolutionPage::buildFileListPanel()
{
    const int width = std::max(0, m_fileListCollapsed ? fileListCollapsedWidth : m_fileListWidth);
    auto panel = std::make_unique<ResizablePanel>(Rect { 0, 0, width, 0 });
    // The page keeps only a plain pointer; ownership goes to the caller with the returned panel.
    m_fileListPanel = panel.get();
    if (m_fileListCollapsed) {
        panel->setResizableEdges(0);
        panel->minWidth = panel->maxWidth = fileListCollapsedWidth;
        panel->setContent(buildFileListStrip());
    } else {
        panel->setResizableEdges(ResizablePanel::Right);
        panel->minWidth = 180;
        panel->maxWidth = 480;
        panel->setContent(buildFileListContent());
    }
    return panel;
}

std::unique_ptr<Widget> ConflictResolutionPage::buildFileListContent()
{
    const Palette& palette = currentPalette();
    // State 0 counts as unresolved, here and in the rows below. Five entries with two in state 0
    // give "Files (2 / 5)".
    const auto unresolved = std::ranges::count(m_files, 0, &MergeFile::state);
    const std::string title
        = m_files.empty() ? std::string("Files") : fmt::format("Files ({} / {})", unresolved, m_files.size());

    auto root = std::make_unique<Panel>(palette[28], palette[9], Panel::Right);
    m_fileListContent = root.get();
    auto column = std::make_unique<FlexLayout>();
    column->setDirection(FlexDirection::Column);

    auto header = std::make_unique<Panel>(palette[5], palette[9], Panel::Bottom);
    auto headerRow = std::make_unique<FlexLayout>();
    headerRow->setDirection(FlexDirection::Row);
    headerRow->setAlignItems(AlignItems::Center);
    headerRow->setPadding(0, 12, 0, 12);
    headerRow->addWidget(makeStyledLabel(title, palette[15], uiFont(700, 13)), { .grow = 1, .shrink = 1 });
    auto collapse = std::make_unique<ToolbarIconButton>(
        loadTintedSvgIcon(m_assetsDir / "sidebar.svg", palette[13], 14), 14, 26, 26);
    collapse->setTooltip("Hide the file list");
    collapse->clicked.connect([this] { postToggleFileList(); });
    headerRow->addWidget(std::move(collapse), { .grow = 0, .shrink = 0 });
    header->setLayout(std::move(headerRow));
    column->addWidget(std::move(header), { .grow = 0, .shrink = 0, .basis = 40, .alignSelf = AlignSelf::Stretch });

    // The spinner or the failure takes the list's place only while there are no files; entries
    // already known stay visible during a reload. Loading wins over an earlier failure, and an
    // empty merge state with neither shows an empty list.
    if (m_files.empty() && (m_loading || !m_loadFailure.empty())) {
        auto centre = std::make_unique<Widget>();
        auto centreColumn = std::make_unique<FlexLayout>();
        centreColumn->setDirection(FlexDirection::Column);
        centreColumn->setJustifyContent(JustifyContent::Center);
        centreColumn->setAlignItems(AlignItems::Center);
        if (m_loading)
            centreColumn->addWidget(makeActivitySpinner(28), { .grow = 0, .shrink = 0 });
        else
            centreColumn->addWidget(makeLoadFailureLabel(m_loadFailure, 12), { .grow = 0, .shrink = 1 });
        centre->setLayout(std::move(centreColumn));
        column->addWidget(std::move(centre), { .grow = 1, .shrink = 1, .alignSelf = AlignSelf::Stretch });
    } else {
        // The rows keep the order of m_files. scrollSelectedFileIntoView depends on that, as it
        // takes an entry's index in m_files for its row.
        std::vector<ConflictFileRow> rows;
        rows.reserve(m_files.size());
        for (const MergeFile& file : m_files)
            rows.push_back({ file.path, file.state == 0 });
        auto list = std::make_unique<ConflictFileList>(std::move(rows));
        list->setSelectedPath(m_selectedPath);
        list->fileSelected.connect([this](std::string path) { selectFile(path); });
        // The pointer is taken before the list moves into the pane, which owns it from then on.
        m_fileList = list.get();
        // Reserves the height of at least one row, even for an empty list. Three files need three
        // times rowPitch plus 10 pixels.
        const int contentHeight = ConflictFileList::rowPitch * std::max<int>(static_cast<int>(m_files.size()), 1) + 10;
        auto pane = std::make_unique<FittedScrollPane>(std::move(list), contentHeight);
        m_fileListScroll = pane->scrollView();
        m_fileListScroll->setScrollStep(ConflictFileList::rowPitch);
        auto holder = std::make_unique<Widget>();
        auto holderColumn = std::make_unique<FlexLayout>();
        holderColumn->setDirection(FlexDirection::Column);
        holderColumn->setPadding(0, 9, 0, 0);
        holderColumn->addWidget(std::move(pane), { .grow = 1, .shrink = 1, .alignSelf = AlignSelf::Stretch });
        holder->setLayout(std::move(holderColumn));
        column->addWidget(std::move(holder), { .grow = 1, .shrink = 1, .alignSelf = AlignSelf::Stretch });
    }
    root->setLayout(std::move(column));
    return root;
}

// The collapsed form holds nothing but the button that expands it. It has no list or scroll view,
// so the page's pointers to those must be null while it is shown.
std::unique_ptr<Widget> ConflictResolutionPage::buildFileListStrip()
{
    const Palette& palette = currentPalette();
    auto strip = std::make_unique<Panel>(palette[28], palette[9], Panel::Right);
    auto column = std::make_unique<FlexLayout>();
    column->setDirection(FlexDirection::Column);
    column->setAlignItems(AlignItems::Center);
    column->setPadding(8, 0, 0, 0);
    auto expand = std::make_unique<ToolbarIconButton>(
        loadTintedSvgIcon(m_assetsDir / "sidebar.svg", palette[13], 16), 16, 28, 28);
    expand->setTooltip("Show the file list");
    expand->clicked.connect([this] { postToggleFileList(); });
    column->addWidget(std::move(expand), { .grow = 0, .shrink = 0 });
    strip->setLayout(std::move(column));
    return strip;
}

void ConflictResolutionPage::postToggleFileList()
{
    // The toggle replaces the pane content that holds the clicked button: run it after the click.
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return;
    // The page may be gone by the time the posted call runs. The weak pointer expires together
    // with m_alive, and the page is touched only after that check.
    app->post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            toggleFileList();
    });
}

// Swaps the content inside the existing panel and moves its right edge, leaving the panel itself
// in place.
void ConflictResolutionPage::toggleFileList()
{
    if (!m_fileListPanel)
        return;
    m_fileListCollapsed = !m_fileListCollapsed;
    Rect geometry = m_fileListPanel->geometry();
    if (m_fileListCollapsed) {
        // Remembers the width the user dragged to, so that expanding restores it: a list 260 wide
        // shrinks to 44 and comes back at 260.
        m_fileListWidth = geometry.width();
        // These point into the content that setContent is about to replace. Cleared first, they
        // make syncFileListSelection and scrollSelectedFileIntoView return early instead of
        // following stale pointers.
        m_fileListContent = nullptr;
        m_fileList = nullptr;
        m_fileListScroll = nullptr;
        m_fileListPanel->setResizableEdges(0);
        m_fileListPanel->minWidth = m_fileListPanel->maxWidth = fileListCollapsedWidth;
        m_fileListPanel->setContent(buildFileListStrip());
        geometry.right = geometry.left + fileListCollapsedWidth;
    } else {
        // The strip's fixed width has to be lifted again, so the edge and the limits are restored
        // before the wider geometry is set. buildFileListContent sets the list pointers anew.
        m_fileListPanel->setResizableEdges(ResizablePanel::Right);
        m_fileListPanel->minWidth = 180;
        m_fileListPanel->maxWidth = 480;
        m_fileListPanel->setContent(buildFileListContent());
        geometry.right = geometry.left + m_fileListWidth;
    }
    // Puts an upside-down rectangle the right way round before it is handed back to the panel.
    if (geometry.bottom < geometry.top)
        std::swap(geometry.top, geometry.bottom);
    m_fileListPanel->setGeometry(geometry);
    // The neighbours have to take up or give back the width that changed, so the parent lays out
    // all its children.
    if (Widget* parentWidget = m_fileListPanel->parent()) {
        parentWidget->relayout();
        parentWidget->update();
    }
}

// Carries the page's selection over to the list. While collapsed there is nothing to update:
// buildFileListContent reads m_selectedPath when the list is next built.
void ConflictResolutionPage::syncFileListSelection()
{
    if (m_fileListCollapsed || !m_fileList)
        return;
    m_fileList->setSelectedPath(m_selectedPath);
    scrollSelectedFileIntoView();
}

// Scrolls by the least amount that shows the selected row in full, and not at all if it is already
// visible.
void ConflictResolutionPage::scrollSelectedFileIntoView()
{
    if (!m_fileListScroll || m_selectedPath.empty())
        return;
    const auto entry = std::ranges::find(m_files, m_selectedPath, &MergeFile::path);
    // The selected path need not be among the current entries, for instance after the list has
    // changed.
    if (entry == m_files.end())
        return;
    const int index = static_cast<int>(entry - m_files.begin());
    const int top = ConflictFileList::rowPitch * index + ConflictFileList::topMargin;
    const int bottom = top + ConflictFileList::rowHeight;
    const int offset = m_fileListScroll->scrollY();
    const int viewport = m_fileListScroll->viewportRect().height();
    // With an offset of 100 and a viewport of 200, a row at 90 to 115 moves the offset to 90, and
    // one at 320 to 345 moves it to 145. A row lying within 100 to 300 leaves it alone.
    if (top < offset)
        m_fileListScroll->setScrollY(top);
    else if (bottom > offset + viewport)
        m_fileListScroll->setScrollY(bottom - viewport);
}

} // namespace vantor::desktop
