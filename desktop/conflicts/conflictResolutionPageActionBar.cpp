// The bar above the conflict view: moving between conflicts, choosing sides
// and "Mark resolved", in one of five forms rebuilt from the page's and the
// view's state after every change.

#include "desktop/conflicts/conflictResolutionPage.h"
#include "desktop/conflicts/threeWayConflictView.h"

#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/wrappingRowLayout.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/window.h"

#include <fmt/format.h>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr float barTextSize = 12;

// The colour is looked up by palette index when the label is made, so a label keeps its colour
// until the bar is next rebuilt.
std::unique_ptr<Label> barLabel(std::string text, std::size_t paletteEntry)
{
    return makeStyledLabel(std::move(text), currentPalette()[paletteEntry], uiFont(400, barTextSize));
}

std::unique_ptr<Widget> barSpacer() { return std::make_unique<Widget>(); }


// The callback takes no argument, so the click event is dropped here and callers can pass plain
// lambdas.
void addBarButton(FlexLayout& layout, std::string text, int kind, std::function<void()> onClick)
{
    auto pushButton = makeButton(std::move(text), kind, 0);
    pushButton->clicked.connect([onClick = std::move(onClick)](ButtonClickEvent&) { onClick(); });
    layout.addWidget(std::move(pushButton), fixedItem());
}

} // namespace

// Throws away the whole bar and fills a new layout for the state found now. The order of the
// branches matters, since the first test that holds decides the form. Without a bar widget the
// call does nothing.
void ConflictResolutionPage::populateActionBar()
{
    if (!m_actionBar)
        return;
    m_actionBar->clearChildren();
    auto layout = std::make_unique<WrappingRowLayout>(actionBarLineHeight);
    layout->setPadding(0, 14, 0, 14);
    layout->setJustifyContent(JustifyContent::Start);
    layout->setAlignItems(AlignItems::Center);
    layout->setGap(8);

    // Turns a member function of the view into a click handler. The handler tests m_view again
    // when clicked, because the test made while building says nothing about that later moment.
    auto onView = [this](void (ThreeWayConflictView::*operation)()) {
        return [this, operation] {
            if (m_view)
                (m_view->*operation)();
        };
    };
    auto button = [&](std::string text, int kind, std::function<void()> onClick) {
        addBarButton(*layout, std::move(text), kind, std::move(onClick));
    };

    // False for a view that is absent or empty, and also for content with no conflicts at all. The
    // last two branches below tell those cases apart.
    const bool hasConflicts = m_view && m_view->hasContent() && m_view->conflictCount() > 0;
    // Comes before the modify/delete test, so whole sides win where both would hold. It also
    // guarantees the non-null m_view and m_wholeSides that populateWholeSidesBar dereferences
    // unchecked.
    if (hasConflicts && m_wholeSides) {
        populateWholeSidesBar(*layout);
    } else if (hasConflicts && isModifyDelete()) {
        populateModifyDeleteBar(*layout);
    } else if (hasConflicts) {
        const Palette& palette = currentPalette();
        const Font linkFont = uiFont(400, barTextSize);
        auto link = [&](std::string text, std::function<void()> onClick) {
            auto linkButton = makeLinkButton(text, linkFont, palette[15], palette[6], palette[11]);
            linkButton->clicked.connect([onClick = std::move(onClick)](ButtonClickEvent&) { onClick(); });
            layout->addWidget(std::move(linkButton), fixedItem());
        };
        link("← Prev", onView(&ThreeWayConflictView::previousConflict));
        // The view counts conflicts from zero: index 0 of three reads "Conflict 1 / 3".
        layout->addWidget(
            barLabel(fmt::format("Conflict {} / {}", m_view->currentConflict() + 1, m_view->conflictCount()), 12), fixedItem());
        link("Next ›", onView(&ThreeWayConflictView::nextConflict));
        layout->addWidget(barSpacer(), spacerItem());
        button("Use left", SecondaryButton, onView(&ThreeWayConflictView::useLeft));
        button("Use right", SecondaryButton, onView(&ThreeWayConflictView::useRight));
        // With a single conflict these two would do just what "Use left" and "Use right" do.
        if (m_view->conflictCount() >= 2) {
            button("All ours", SecondaryButton, onView(&ThreeWayConflictView::useAllOurs));
            button("All theirs", SecondaryButton, onView(&ThreeWayConflictView::useAllTheirs));
        }
        // With two conflicts undecided the button reads "Mark resolved (2 left)" in the ghost
        // style. It still calls markResolved when clicked; style and count are only a hint.
        const int left = m_view->unresolvedCount();
        button(left > 0 ? fmt::format("Mark resolved ({} left)", left) : std::string("Mark resolved"),
               left > 0 ? GhostButton : PrimaryButton, [this] { markResolved(); });
    } else if (!m_view || !m_view->hasContent()) {
        layout->addWidget(barLabel("Select a conflicted file", 13), spacerItem());
    } else {
        // The view has content but no conflict to step through. The kind's text may be empty, in
        // which case a general sentence takes its place.
        const std::string_view kindText = mergeConflictKindText(m_selectedKind);
        layout->addWidget(barLabel(kindText.empty() ? std::string("No text conflict markers — stage as-is to mark resolved.")
                                                    : std::string(kindText) + " — stage as-is to mark resolved.",
                                   13),
                          spacerItem());
        // This form stages through stageAsIs, not markResolved, and offers no button while no path
        // is selected.
        if (!m_selectedPath.empty())
            button("Mark resolved", PrimaryButton, [this] { stageAsIs(); });
    }

    // The layout is handed over only once it is filled. From here on it is null, so the button
    // lambda above must not be called any more.
    m_actionBar->setLayout(std::move(layout));
    // Other buttons may take another number of lines: the column gives the bar its new height.
    if (Widget* column = m_actionBar->parent())
        column->relayout();
    // The bar also lays out its own new children, which covers a bar that has no parent.
    m_actionBar->relayout();
    if (window())
        window()->update();
}

// One side changed the file and the other deleted it, so keeping and deleting are mapped to left
// and right. The caller has checked that m_view exists, which the allResolved call at the end
// relies on.
void ConflictResolutionPage::populateModifyDeleteBar(FlexLayout& layout)
{
    // True means the left side holds the file: "Keep file" then takes left and "Delete file"
    // right. For any other kind the two are swapped.
    const bool oursKept = m_selectedKind == 5;
    layout.addWidget(barLabel(std::string(mergeConflictKindText(m_selectedKind)), 12), fixedItem());
    layout.addWidget(barSpacer(), spacerItem());
    auto add = [&](std::string text, int kind, std::function<void()> onClick) {
        addBarButton(layout, std::move(text), kind, std::move(onClick));
    };
    // oursKept is captured by value, so the button keeps the mapping it was built with even if
    // m_selectedKind changes before the next rebuild.
    add("Keep file", SecondaryButton, [this, oursKept] {
        if (m_view)
            oursKept ? m_view->useLeft() : m_view->useRight();
    });
    add("Delete file", SecondaryButton, [this, oursKept] {
        if (m_view)
            oursKept ? m_view->useRight() : m_view->useLeft();
    });
    add("Mark resolved", m_view->allResolved() ? PrimaryButton : GhostButton, [this] { markResolved(); });
}

void ConflictResolutionPage::populateWholeSidesBar(FlexLayout& layout)
{
    // Not text the view can merge: one side's bytes are kept whole, or the file goes.
    const bool decided = m_wholeSideDeletion || m_view->allResolved();
    std::string state = "Not mergeable as text — keep one side whole";
    // Deletion is tested first because it counts as decided without any choice in the view.
    // Reading the first choice is valid since this bar is built only when there is at least one
    // conflict.
    if (m_wholeSideDeletion)
        state = "The file will be deleted";
    else if (decided)
        state = m_view->choices().front() == oursChoice ? "Keeping ours, byte for byte" : "Keeping theirs, byte for byte";
    layout.addWidget(barLabel(std::move(state), 12), fixedItem());
    layout.addWidget(barSpacer(), spacerItem());
    auto add = [&](std::string text, int kind, std::function<void()> onClick) {
        addBarButton(layout, std::move(text), kind, std::move(onClick));
    };
    // A side that is absent gets no button: with only theirs present the bar offers "Keep theirs",
    // "Delete file" and "Mark resolved".
    if (m_wholeSides->ours)
        add("Keep ours", SecondaryButton, [this] { chooseWholeSide(oursChoice); });
    if (m_wholeSides->theirs)
        add("Keep theirs", SecondaryButton, [this] { chooseWholeSide(theirsChoice); });
    // Deleting is passed on as the choice of neither side. The bar recognises it afterwards by
    // m_wholeSideDeletion, not by the view's choices.
    add("Delete file", SecondaryButton, [this] { chooseWholeSide(unresolvedChoice); });
    add("Mark resolved", decided ? PrimaryButton : GhostButton, [this] { markResolved(); });
}

} // namespace vantor::desktop
