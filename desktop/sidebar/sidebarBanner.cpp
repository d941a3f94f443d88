// The state banner under the repository selector: a detached HEAD, a bisect,
// or a merge, cherry-pick, revert, rebase or squash merge stopped half way,
// with the buttons that continue, skip or abort it.

#include "desktop/sidebar/sidebarController.h"

#include "desktop/commands/gitRepoSequencerActionCommand.h"
#include "desktop/kit/activitySpinner.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/sidebarStyle.h"
#include "glimra/ui/theme.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr float bannerTextSize = 11.5f;

// The empty title belongs to `none`, for which updateBanner builds no sequencer banner.
const char* sequencerTitle(SequencerState state)
{
    switch (state) {
    case SequencerState::merge:
        return "Merge in progress";
    case SequencerState::cherryPick:
        return "Cherry-pick in progress";
    case SequencerState::revert:
        return "Revert in progress";
    case SequencerState::rebase:
        return "Rebase in progress";
    case SequencerState::bisect:
        return "Bisect in progress";
    case SequencerState::squashMerge:
        return "Squash merge in progress";
    case SequencerState::none:
        break;
    }
    return "";
}

std::unique_ptr<Widget> makeBannerRow(std::int32_t gap)
{
    auto row = std::make_unique<Widget>();
    row->setLayout(makeFlexLayout(FlexDirection::Row, AlignItems::Center, gap));
    return row;
}

// The cast is unchecked: pass only widgets whose layout is set and is a FlexLayout, as
// makeBannerRow's rows are.
FlexLayout& layoutOf(Widget& widget) { return static_cast<FlexLayout&>(*widget.layout()); }

std::unique_ptr<Label> makeBannerLabel(const std::string& text, std::uint32_t color)
{
    const Font font = uiFont(400, bannerTextSize);
    return makeLabel(text, makeLabelStyle(color, font), font);
}

std::unique_ptr<PushButton> makeBannerLink(const std::string& text, const Font& font)
{
    const Palette& p = currentPalette();
    return makeLinkButton(text, font, p[15], p[6], p[11]);
}

} // namespace

// The style object is changed in place and then handed to the sidebar again. Does nothing until
// both exist.
void SidebarController::setHeaderHeight(float height)
{
    if (!m_sidebarStyle || !m_sidebar)
        return;
    m_sidebarStyle->headerHeight = height;
    m_sidebar->setStyle(m_sidebarStyle);
}

// Picks the banner for a snapshot, has its content rebuilt, and then sizes the container and the
// sidebar header to match. An operation in progress takes precedence over a detached HEAD, which
// becomes an extra row of its banner or, during a bisect, is not mentioned.
void SidebarController::updateBanner(const RepoSnapshot& snapshot)
{
    if (!m_bannerContainer || !m_bannerContent)
        return;
    // The current branch reads "HEAD" when no branch is checked out. A snapshot that is not loaded
    // counts as neither state, which hides the banner.
    const bool detached = snapshot.loaded && snapshot.currentBranch == "HEAD";
    const bool inSequence = snapshot.loaded && snapshot.sequencerState != SequencerState::none;
    if ((!detached && !inSequence) || m_rebasePageActive) {
        m_bannerContainer->setVisible(false);
        m_bannerContainer->setPreferredSize({ 0, 40 });
        // The header must shrink together with the hidden banner, or its space would stay empty.
        setHeaderHeight(plainHeaderHeight);
        return;
    }
    // Not the details' id: they are the commit selected in the history, which need not be HEAD.
    const std::string& headId = snapshot.headHash;
    int bannerHeight = 40;
    if (!inSequence) {
        // An empty hash gives an empty short id as well, and the banner then shows the title
        // without a link.
        rebuildBannerContent("Detached HEAD", headId.substr(0, 8), headId);
    } else if (snapshot.sequencerState == SequencerState::bisect) {
        rebuildBannerContent(sequencerTitle(SequencerState::bisect), {}, {});
    } else {
        rebuildSequencerBannerContent(snapshot.sequencerState, snapshot.conflicted, snapshot.statusKnown,
                                      detached ? headId : std::string());
        // The two heights go with the rows built for the sequencer banner: title and buttons, plus
        // a detached row of 18 in the taller case. Change them together with the row sizes there.
        bannerHeight = detached ? 84 : 62;
    }
    m_bannerContainer->setPreferredSize({ 0, bannerHeight });
    setHeaderHeight(plainHeaderHeight + bannerHeight);
    m_bannerContainer->setVisible(true);
    // The container's size and visibility have changed, so its parent has to place its children
    // again.
    if (Widget* header = m_bannerContainer->parent())
        header->relayout();
}

// Builds the one-row banner, used for a detached HEAD and for a bisect. The link appears only when
// both ids are given: the short one is its text, the full one is what a click emits.
void SidebarController::rebuildBannerContent(const std::string& title, const std::string& shortId,
                                             const std::string& fullId)
{
    if (!m_bannerContent)
        return;
    const Palette palette = currentPalette();
    m_bannerContent->clearChildren();
    auto row = makeBannerRow(4);
    layoutOf(*row).addWidget(makeBannerLabel(title, palette[11]), fixedItem());
    if (!shortId.empty() && !fullId.empty()) {
        auto* link = layoutOf(*row).addWidget(makeBannerLink(shortId, monospaceFont(bannerTextSize)), fixedItem());
        // Captured by value, since the click comes long after the caller's string may be gone.
        link->clicked.connect([this, fullId](ButtonClickEvent&) { m_commitJumpRequested.emit(fullId); });
    }
    layoutOf(*m_bannerContent).addWidget(std::move(row), fixedBasisItem(22));
    m_bannerContent->relayout();
}

// Builds up to three rows from the top: the detached commit, the operation's title with "Resolve",
// and the action buttons. An empty `detachedId` means that HEAD is on a branch and leaves out the
// first row.
void SidebarController::rebuildSequencerBannerContent(SequencerState state, int conflicts, bool statusKnown,
                                                      const std::string& detachedId)
{
    if (!m_bannerContent)
        return;
    const Palette palette = currentPalette();
    m_bannerContent->clearChildren();
    FlexLayout& column = layoutOf(*m_bannerContent);

    if (!detachedId.empty()) {
        auto row = makeBannerRow(4);
        layoutOf(*row).addWidget(makeBannerLabel("Detached HEAD", palette[12]), fixedItem());
        auto* link = layoutOf(*row).addWidget(makeBannerLink(detachedId.substr(0, 8), monospaceFont(bannerTextSize)),
                                              fixedItem());
        link->clicked.connect([this, detachedId](ButtonClickEvent&) { m_commitJumpRequested.emit(detachedId); });
        column.addWidget(std::move(row), fixedBasisItem(18));
    }

    auto title = makeBannerRow(0);
    // The title gives way to "Resolve" where the two do not fit ("Squash merge in progress").
    const FlexItem titleItem { .grow = 0, .shrink = 1 };
    // Only a rebase has a page of its own to open, so only its title is a link.
    if (state == SequencerState::rebase) {
        auto* link = layoutOf(*title).addWidget(makeBannerLink(sequencerTitle(state), uiFont(400, bannerTextSize)),
                                                titleItem);
        link->clicked.connect([this](ButtonClickEvent&) { m_rebasePageRequested.emit(); });
    } else {
        layoutOf(*title).addWidget(makeBannerLabel(sequencerTitle(state), palette[11]), titleItem);
    }
    // "Resolve" sits at the title row's end: four buttons in one row would not fit the
    // sidebar's width, and the last of them could not be reached.
    if (statusKnown && conflicts > 0 && m_currentRepository) {
        // An empty widget takes up the spare width and so pushes "Resolve" to the row's end; its
        // basis of 6 keeps a gap when there is none to spare.
        layoutOf(*title).addWidget(std::make_unique<Widget>(), { .grow = 1, .shrink = 0, .basis = 6 });
        auto* resolve = layoutOf(*title).addWidget(makeBannerLink("Resolve", uiFont(600, bannerTextSize)), fixedItem());
        resolve->clicked.connect([this](ButtonClickEvent&) { m_resolveConflictsRequested.emit(); });
    }
    column.addWidget(std::move(title), fixedBasisItem(18));

    auto buttons = makeBannerRow(4);
    // Until the status is known there is a spinner in place of the buttons, so no action can be
    // started from the banner.
    if (statusKnown) {
        // The outer lambda borrows `buttons` and is used only within this block. The click handler
        // outlives the block, so it copies the state and the action instead.
        auto addButton = [&](const std::string& text, SequencerAction action) {
            auto style = makeButtonStyle(SecondaryButton);
            style->paddingX = 8; // compact: three fit the banner
            auto compact = std::make_unique<PushButton>(text, std::move(style));
            // The width is taken from the finished button, after the padding was set, so that it
            // fits the compact style.
            compact->setPreferredSize({ compact->widthForLabel(), 26 });
            auto* button = layoutOf(*buttons).addWidget(std::move(compact), fixedItem());
            button->clicked.connect([this, state, action](ButtonClickEvent&) { startSequencerAction(state, action); });
        };
        // A squash merge gets "Abort" alone, a merge "Continue" and "Abort", and the other
        // operations all three.
        if (state != SequencerState::squashMerge)
            addButton("Continue", SequencerAction::continueOperation);
        if (state != SequencerState::squashMerge && state != SequencerState::merge)
            addButton("Skip", SequencerAction::skip);
        addButton("Abort", SequencerAction::abort);
    } else {
        layoutOf(*buttons).addWidget(makeActivitySpinner(16), fixedItem());
    }
    column.addWidget(std::move(buttons), fixedBasisItem(26));
    m_bannerContent->relayout();
}

// Runs one banner button's action for the operation the banner was built for: `state` is the one
// captured with the button, not read again from the snapshot.
void SidebarController::startSequencerAction(SequencerState state, SequencerAction action)
{
    if (!m_currentRepository)
        return;
    // Emitted before the operation is started, so listeners hear of it first.
    m_sequencerActionStarted.emit();
    std::vector<std::string> busy;
    // Names the checked-out branch in full, "main" as "refs/heads/main", for runOperation's busy
    // list. With a detached HEAD there is no branch to name and the list stays empty.
    if (!m_snapshot.currentBranch.empty() && m_snapshot.currentBranch != "HEAD")
        busy.push_back(RefName { RefKind::localBranch, m_snapshot.currentBranch }.fullName());
    runOperation(makeGitRepoSequencerActionCommand(state, action), std::move(busy), Completion::onFinished);
}

} // namespace vantor::desktop
