// The cards the changes page builds from its data: the Staged and Unstaged
// lists, the "Working tree" card with its tree, and the collapsed strip.

#include "desktop/changes/changesPage.h"

#include "common/ifAlive.h"
#include "common/isolatedName.h"
#include "desktop/changes/changesPageSupport.h"
#include "desktop/changes/fileStatusTreeStyle.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/kit/activitySpinner.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/lineCountsText.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/kit/toolbarIconButton.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/application.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

std::unique_ptr<Widget> makeSpinnerBody()
{
    return makeActivitySpinner(16);
}

// The pill's fill is the colour at alpha 45, and the digits on it are the same colour at full
// strength. Its width follows the number of digits: 5 gives 10 + 8 = 18, 42 gives 10 + 14 = 24,
// 128 gives 10 + 21 = 31. At 18 high with a radius of 9 the ends are half circles, so a single
// digit sits in a full circle.
std::unique_ptr<Widget> makeCountBadge(int count, std::uint32_t colour)
{
    const std::string digits = std::to_string(count);
    auto badge = std::make_unique<RoundPanel>(glimra::gfx::withAlpha(colour, 45), 0, 9.0f, 0.0f);
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 0, JustifyContent::Center);
    // The OR sets the alpha byte, so the digits stay opaque whatever alpha the caller's colour
    // has.
    layout->addWidget(makeSmallMonoLabel(digits, colour | 0xFF000000u), { .grow = 0, .shrink = 1 });
    badge->setLayout(std::move(layout));
    const int width = 10 + std::max(8, 7 * int(digits.size()));
    badge->setPreferredSize({ width, 18 });
    return badge;
}

// `iconSize` is the drawn icon and `side` the square button around it. The tint comes from the
// palette current when the button is built.
std::unique_ptr<ToolbarIconButton> makeIconButton(const std::filesystem::path& icon, int iconSize, int side)
{
    const Palette& p = currentPalette();
    return std::make_unique<ToolbarIconButton>(loadTintedSvgIcon(icon, p[13], iconSize), iconSize, side, side);
}

} // namespace

// An untracked file is its bare path, with no letter and no counts. A modified one reads as "M",
// two spaces, the path and the counts; a file with an old path shows both names with an arrow
// between them.
std::string formatChangeRow(const WorkingFileChange& change)
{
    if (change.untracked)
        return change.path;
    std::string text(1, change.status);
    text += "  ";
    // Each name isolated: a right-to-left one never takes the arrow or the counts beside it along.
    text += change.oldPath.empty() ? isolatedName(change.path)
                                   : isolatedName(change.oldPath) + " \u2192 " + isolatedName(change.path);
    return text + changeCountsSuffix(change);
}

// The kept tail is measured in bytes and must match the very suffix formatChangeRow() appends.
// Text and tail are therefore set together here, both when a list is built and when its rows are
// relabelled.
void labelChangeRow(TreeView::Item& row, const WorkingFileChange& change)
{
    row.text = formatChangeRow(change);
    row.keptTail = change.untracked ? 0 : changeCountsSuffix(change).size(); // beside a name cut short
}

// The order matters: a conflict outranks everything, and an untracked file gets the plain text
// colour before its status letter is looked at.
std::uint32_t statusColour(const Palette& p, const WorkingFileChange& change)
{
    if (change.conflicted)
        return p[17];
    if (change.untracked)
        return p[11];
    return statusLetterColour(p, change.status);
}

std::shared_ptr<FileStatusTreeStyle> makeFileStatusTreeStyle(const Palette& p)
{
    return std::make_shared<FileStatusTreeStyle>(p[28], p[11], p[33], p[11], p[6], p[13], 24.0f, 16.0f, 14.0f, 6.0f,
        8.0f, 8.0f, uiFont(400, 12.5f), p[18], p[17], p[19], p[15], p[13], monospaceFont(11));
}

// Takes the lists' own style as its base, so fonts and status colours are chosen in one place for
// the lists and the tree.
std::shared_ptr<StagingTreeStyle> makeStagingTreeStyle(const Palette& p)
{
    return std::make_shared<StagingTreeStyle>(*makeFileStatusTreeStyle(p), 14.0f, 8.0f, p[9], p[28], p[15],
        glimra::gfx::withAlpha(p[13], 90), p[15]);
}

// Builds one of the two list cards; `staged` picks the texts, the badge colour, the signal
// handlers and the members to fill. Besides returning the card it records the card's heights, its
// header row and, when there are rows, the list and its paths. Nothing is cleared here: without
// rows the list pointer and the path map stay as they were, so leftovers of an earlier build must
// be dropped beforehand.
std::unique_ptr<Widget> ChangesPage::buildSimpleList(bool staged, const std::string& title,
    const std::vector<WorkingFileChange>& files)
{
    const Palette& p = currentPalette();
    const std::uint32_t badgeColour = staged ? p[15] : p[19];
    auto card = makeChangesCard();
    auto layout = makeChangesCardLayout();

    auto header = makeHeaderRowLayout();
    header->addWidget(makeTextLabel(title, p[11], 12.5f, true), fixedItem());
    // Counted only once git has listed the files: while it lists them, or after it failed to, the
    // body says so, and a 0 beside it would say that nothing changed.
    if (!m_loading && m_loadFailure.empty())
        header->addWidget(makeCountBadge(int(files.size()), badgeColour), fixedItem());
    header->addWidget(std::make_unique<Widget>(), spacerItem());
    if (!files.empty()) {
        auto selected = makeButton(staged ? "Unstage selected" : "Stage selected", SecondaryButton, 0);
        selected->clicked.connect([this, staged](ButtonClickEvent&) {
            if (staged)
                unstageSelected();
            else
                stageSelected();
        });
        header->addWidget(std::move(selected), fixedItem());
    }
    // Copied into the button's handler, since `files` is only borrowed for this call. The button
    // thus acts on the paths as they were when the card was built.
    std::vector<std::string> allPaths;
    for (const WorkingFileChange& change : files)
        allPaths.push_back(change.path);
    auto all = makeButton(staged ? "Unstage all" : "Stage all", GhostButton, 0);
    // The flag names the side the paths are on now: true comes from "Unstage all", false from
    // "Stage all".
    all->clicked.connect([this, staged, allPaths](ButtonClickEvent&) { requestStage(allPaths, staged); });
    header->addWidget(std::move(all), fixedItem());
    constexpr int headerHeight = 30;
    // mainColumnLeastWidth() measures the rows kept here, so the side panel gives way before the
    // title and buttons are cut. The pointer doesn't own the row and must be dropped before the
    // card is deleted.
    keepWhole(layout->addWidget(widgetWithLayout(std::move(header)), fixedBasisItem(headerHeight)));

    // The card's heights for the column: padding, header, and below it the list's first rows or a line of text.
    const int bare = layout->padding().top + headerHeight + layout->padding().bottom;
    const int lineHeight = 20;
    ChangesColumnLayout::ListHeights& heights = staged ? m_stagedListHeights : m_unstagedListHeights;
    // Starts with the heights for a single line of text, bare + 8 + 20, for both wanted and least.
    // Only a card with rows replaces them below.
    heights = { bare + layout->gap() + lineHeight, bare + layout->gap() + lineHeight, bare };
    // Loading and failure come before the empty case, so "No staged changes" is said only when a
    // listing has succeeded.
    if (m_loading) {
        layout->addWidget(makeSpinnerBody(), fixedBasisItem(lineHeight));
    } else if (!m_loadFailure.empty()) {
        layout->addWidget(makeLoadFailureLabel(m_loadFailure, 11.5f), fixedBasisItem(lineHeight));
    } else if (files.empty()) {
        layout->addWidget(makeTextLabel(staged ? "No staged changes" : "No unstaged changes", p[13], 11.5f, false),
            fixedBasisItem(lineHeight));
    } else {
        auto list = std::make_unique<TreeView>(makeFileStatusTreeStyle(p));
        list->setSelectionMode(TreeView::SelectionMode::Multi);
        auto& paths = staged ? m_stagedListPaths : m_unstagedListPaths;
        for (const WorkingFileChange& change : files) {
            Item* item = list->addItem({});
            labelChangeRow(*item, change);
            item->textColor = statusColour(p, change);
            // The row's text also holds the letter, isolated names and counts, so the path is
            // looked up by item instead of being read back from the text.
            paths[item] = change.path;
        }
        // A click on the row whose diff is shown brings the diff back in place of the lists.
        list->itemPressed.connect([this](Item*, Point, bool&) {
            m_listsAsked = false;
            // Queued, because placing the diff may hide this very list while it is still handling
            // the press.
            placeDiffCardSoon();
        });
        if (staged) {
            list->currentChanged.connect([this](Item* item) { onStagedSelectionChanged(item); });
            list->contextMenuRequested.connect([this](Point point) { onStagedListContextMenu(point); });
            // Taken before the move below: the layout owns the list from then on, and the member
            // only points at it.
            m_stagedList = list.get();
        } else {
            list->currentChanged.connect([this](Item* item) { onUnstagedSelectionChanged(item); });
            list->contextMenuRequested.connect([this](Point point) { onUnstagedListContextMenu(point); });
            m_unstagedList = list.get();
        }
        const int rows = int(files.size());
        // Five files want three rows and accept two; a single file asks for one row in both cases,
        // so a short list claims no blank space.
        heights.wanted = bare + layout->gap() + std::min(rows, 3) * list->rowHeight();
        heights.least = bare + layout->gap() + std::min(rows, 2) * list->rowHeight();
        layout->addWidget(std::move(list), fillStretchItem());
    }
    card->setLayout(std::move(layout));
    return card;
}

// Rewrites texts and kept tails in place, so the rows themselves survive. Rows and files are
// matched by position alone, and colours and paths are left untouched: this holds only while the
// files and their order are those the list was built from. Otherwise the list has to be rebuilt.
void ChangesPage::relabelListRows()
{
    // Each list holds one row per file, in the order of the files it was built from.
    auto relabel = [](TreeView* list, const std::vector<WorkingFileChange>& files) {
        if (!list)
            return;
        auto row = list->roots().begin();
        for (const WorkingFileChange& change : files) {
            if (change.untracked)
                continue; // listed in the working tree only
            // More files than rows: stop before the end iterator is dereferenced.
            if (row == list->roots().end())
                break;
            labelChangeRow(**row++, change);
        }
        list->update();
    };
    relabel(m_stagedList, m_workingChanges.staged);
    relabel(m_unstagedList, m_workingChanges.unstaged);
}

// The tree leaves here empty. Its items come later, from the folder listings that
// loadDirChildren() starts and mergeDirChildren() puts in.
std::unique_ptr<Widget> ChangesPage::buildTreeContent()
{
    const Palette& p = currentPalette();
    auto card = makeChangesCard();
    auto layout = makeChangesCardLayout();

    auto header = makeHeaderRowLayout();
    header->addWidget(makeTextLabel("Working tree", p[11], 12.5f, true), fixedItem());
    header->addWidget(std::make_unique<Widget>(), spacerItem());
    constexpr int iconButtonSide = 26; // the header is as tall, so the buttons show whole
    auto refreshButton = makeIconButton(m_assetsDir / "refresh.svg", 14, iconButtonSide);
    refreshButton->clicked.connect([this] { refresh(false); });
    header->addWidget(std::move(refreshButton), fixedItem());
    auto sidebarButton = makeIconButton(m_assetsDir / "sidebar.svg", 14, iconButtonSide);
    sidebarButton->clicked.connect([this] {
        // The rebuild deletes this button: run it after the click has returned.
        if (auto* app = Application::instance())
            app->post(ifAlive(m_alive, [this] { toggleSidebar(); }));
    });
    header->addWidget(std::move(sidebarButton), fixedItem());
    layout->addWidget(widgetWithLayout(std::move(header)), fixedBasisItem(iconButtonSide));

    // Only one body is shown. A missing repository is named before any load failure, and in the
    // first three cases `m_tree` isn't set here; the tree's methods return early while it is null.
    if (m_loading) {
        layout->addWidget(makeSpinnerBody(), fixedBasisItem(20));
    } else if (m_repoPath.empty()) {
        layout->addWidget(makeTextLabel("No repository", p[13], 11.5f, false), fixedBasisItem(20));
    } else if (!m_loadFailure.empty()) {
        layout->addWidget(makeLoadFailureLabel(m_loadFailure, 11.5f), fixedBasisItem(20));
    } else {
        auto tree = std::make_unique<StagingTreeView>(makeStagingTreeStyle(p));
        tree->setSelectionMode(TreeView::SelectionMode::Multi);
        // Connected before the first item exists: addTreeEntry() expands remembered folders again
        // and relies on this signal to start their listings.
        tree->itemExpanded.connect([this](Item* item) { onTreeItemExpanded(item); });
        tree->checkToggled.connect([this](Item* item) { onTreeCheckToggled(item); });
        tree->currentChanged.connect([this](Item* item) { onTreeCurrentChanged(item); });
        tree->keyPressed.connect([this](KeyPressEvent& event) { onTreeKeyPress(event); });
        tree->contextMenuRequested.connect([this](Point point) { onTreeContextMenu(point); });
        m_tree = tree.get();
        layout->addWidget(std::move(tree), fillStretchItem());
    }
    card->setLayout(std::move(layout));
    return card;
}

// Stands in for the side panel while it is collapsed and holds just the button that brings it
// back. No tree is made here.
std::unique_ptr<Widget> ChangesPage::buildTreeStrip()
{
    const Palette& p = currentPalette();
    auto strip = std::make_unique<Panel>(p[28], p[9], Panel::Right);
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Center, 0);
    layout->setPadding(8, 0, 0, 0);
    auto sidebarButton = makeIconButton(m_assetsDir / "sidebar.svg", 16, 28);
    // Posted for the same reason as in buildTreeContent(): the button must outlive its own click.
    sidebarButton->clicked.connect([this] {
        if (auto* app = Application::instance())
            app->post(ifAlive(m_alive, [this] { toggleSidebar(); }));
    });
    layout->addWidget(std::move(sidebarButton), fixedItem());
    strip->setLayout(std::move(layout));
    return strip;
}

} // namespace vantor::desktop
