/*
 * Checks the builders that put together cards, form fields, headers, pills and buttons by the
 * rectangles they lay out, the texts they hold, the pixels they paint and the callbacks they call.
 * A test builds a widget, hands it to the fixture's window with place() and a rectangle, then
 * reads child rectangles, sends clicks or samples a painted frame. The palette is shared state, so
 * a test that needs certain colours chooses its palette before it builds anything. Sizes that hang
 * on a text are worked out with textAdvance in the same font rather than written as fixed numbers.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/pageHeader.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/badgeStyle.h"
#include "glimra/ui/card.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/selectStyle.h"
#include "glimra/ui/textPainter.h"
#include "tests/support/paintedButtonLabel.h"

#include <fmt/format.h>
#include <functional>

using namespace vantor::desktop;
using vantor::test::hex;
using namespace glimra::ui;

namespace {

// Holds the searches the tests share. A card's content is reached through content(), so a walk
// over children() alone could miss what lies inside a card; each search asks for both.
class BuildersTest : public vantor::test::KitFixture {
protected:
    /** Every label text in the subtree, depth first. */
    static std::vector<std::string> texts(const Widget& widget)
    {
        std::vector<std::string> found;
        // A std::function, since the lambda calls itself by name and an auto variable cannot be
        // used inside its own initialiser.
        std::function<void(const Widget&)> walk = [&](const Widget& w) {
            if (auto* label = dynamic_cast<const Label*>(&w))
                found.push_back(label->text());
            // If a card listed its content among its children as well, every text in it would be
            // found twice and the exact lists below would fail.
            if (auto* card = dynamic_cast<const Card*>(&w); card && card->content())
                walk(*card->content());
            for (const auto& child : w.children())
                walk(*child);
        };
        walk(widget);
        return found;
    }
    // The first badge in depth-first order, the widget itself included, or null when the subtree
    // has none. Callers assert on the result before they use it.
    static Badge* findBadge(Widget& widget)
    {
        if (auto* badge = dynamic_cast<Badge*>(&widget))
            return badge;
        if (auto* card = dynamic_cast<Card*>(&widget); card && card->content())
            return findBadge(*card->content());
        for (const auto& child : widget.children())
            if (Badge* found = findBadge(*child))
                return found;
        return nullptr;
    }
    // Rectangles of the direct children only, each relative to the widget's own corner: a form
    // field placed at y 100 still has its label at y 0.
    static std::vector<Rect> childRects(const Widget& widget)
    {
        std::vector<Rect> rects;
        for (const auto& child : widget.children())
            rects.push_back(child->geometry());
        return rects;
    }
};

} // namespace

TEST_F(BuildersTest, FormFieldStacksLabelInputAndTrailingAtFixedHeights)
{
    // 16 px of label, a 6 px gap and 36 px of input make 16 + 6 + 36 = 58, the height given here.
    // The null trailing widget adds neither a child nor a gap.
    auto* plain = place(makeFormField("Message", "", std::make_unique<Widget>(), nullptr), { 0, 0, 300, 58 });
    EXPECT_EQ(childRects(*plain), (std::vector<Rect> { { 0, 0, 300, 16 }, { 0, 22, 300, 58 } }));
    EXPECT_EQ(texts(*plain), (std::vector<std::string> { "Message" }));

    // The trailing widget brings a second 6 px gap and its own 16 px: 58 + 6 + 16 = 80.
    auto* full = place(makeFormField("Path", "optional", std::make_unique<Widget>(), std::make_unique<Widget>()),
        { 0, 100, 300, 180 });
    EXPECT_EQ(childRects(*full), (std::vector<Rect> { { 0, 0, 300, 16 }, { 0, 22, 300, 58 }, { 0, 64, 300, 80 } }));
    Widget* labelRow = full->children().front().get();
    ASSERT_EQ(labelRow->children().size(), 2u);
    auto* badge = dynamic_cast<Badge*>(labelRow->children()[1].get());
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "optional");
    EXPECT_EQ(badge->geometry().left, labelRow->children()[0]->geometry().right + 6);
    EXPECT_EQ(badge->preferredSize(), badge->style()->sizeFor("optional", false));
    EXPECT_EQ(badge->style()->background, palette()[5]);
    EXPECT_EQ(badge->style()->font, monospaceFont(10));
}

TEST_F(BuildersTest, PageHeaderIsEightyFourHighWithItsThreeTexts)
{
    // 200 px are offered, yet the last child ends at 84: the header keeps its own height and
    // leaves the rest empty. The empty third text still gets its label, unlike an empty text in a
    // summary line.
    auto* header = place(std::make_unique<PageHeader>("CLONE", "Clone a repository", ""), { 0, 0, 500, 200 });
    const auto rects = childRects(*header);
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects.back().bottom, 84);
    EXPECT_EQ(texts(*header), (std::vector<std::string> { "CLONE", "Clone a repository", "" }));
    auto* eyebrow = static_cast<Label*>(header->children()[0].get());
    EXPECT_EQ(eyebrow->style()->color, palette()[15]);
}

TEST_F(BuildersTest, SummaryLineLeavesOutEmptyTexts)
{
    // An empty text gives no label at all. Comparing the list of labels tells a label left out
    // from one that is merely blank.
    EXPECT_EQ(texts(*makeSummaryLine("Ready", "", "main")), (std::vector<std::string> { "Ready", "main" }));
    EXPECT_TRUE(texts(*makeSummaryLine("", "", "")).empty());
}

TEST_F(BuildersTest, ActionBarButtonsSitAtTheRightAndCallTheirCallbacks)
{
    // Set before the bar is built, as the pixel colours expected below are those of this accent.
    usePalette("tideMinimal", accentColorFor("sky"));
    int confirmed = 0;
    // Children 2 and 3 are the buttons. Counted from the right edge at 600, the confirming one
    // takes 160 px, then come 8 px of gap and 80 px for Cancel (352 to 432). Both are 32 px high
    // and centred in 40, so they start at y 4.
    auto* bar = place(makeActionBar("Ready", "Cancel", "Clone", {}, [&] { ++confirmed; }), { 0, 0, 600, 40 });
    auto* cancel = dynamic_cast<PushButton*>(bar->children()[2].get());
    auto* confirm = dynamic_cast<PushButton*>(bar->children()[3].get());
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->geometry(), Rect(440, 4, 600, 36));
    EXPECT_EQ(cancel->geometry(), Rect(352, 4, 432, 36));
    EXPECT_TRUE(confirm->isPrimary());

    click({ 360, 20 }); // Cancel without a callback: nothing happens
    EXPECT_EQ(confirmed, 0);
    // The point is 10 px inside the button's left edge and 6 px under its top, so it shows the
    // background and not a letter of the label.
    EXPECT_EQ(hex(pixelAt({ 450, 10 })), "FF4D9DE0");
    move({ 450, 10 });
    // Hovering takes each channel to 88 per cent, cut to a whole number: 4D is 77, and 77 * 0.88 =
    // 67.76 gives 67, which is 43. In the same way 9D gives 8A and E0 gives C5.
    EXPECT_EQ(hex(pixelAt({ 450, 10 })), "FF438AC5");
    click({ 450, 10 });
    EXPECT_EQ(confirmed, 1);
}

TEST_F(BuildersTest, IdentityCardTexts)
{
    // The overrides are a count given as text. Empty and "0" leave the third text out, while "00"
    // is shown as it stands: the count is not normalised as a number would be.
    struct Case {
        std::string name, email, overrides;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        { "", "", "", { "Not configured", "No email set" } },
        { "Ann Lee", "ann@x.org", "0", { "Ann Lee", "ann@x.org" } },
        { "Ann Lee", "ann@x.org", "3", { "Ann Lee", "ann@x.org", "\u00B7 3 repos override locally" } },
        { "Ann Lee", "", "00", { "Ann Lee", "No email set", "\u00B7 00 repos override locally" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "/" + c.overrides);
        auto* card = place(makeGitIdentityCard(c.name, c.email, c.overrides, palette()), { 0, 0, 400, 80 });
        EXPECT_EQ(texts(*card), c.texts);
        auto* badge = findBadge(*card);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text(), "~/.gitconfig");
        EXPECT_GT(badge->height(), 10) << "the badge row keeps its height in the column";
        // Without this the cards of earlier cases would stay in the window under the next one.
        window.removeChild(card);
    }
}

TEST_F(BuildersTest, IdentityCardPaintsTheInitialsDisc)
{
    usePalette("consoleDeep", accentColorFor("rose"));
    auto* card = place(makeGitIdentityCard("Ann Lee", "ann@x.org", "", palette()), { 10, 10, 410, 90 });
    (void)card;
    // Both samples come from one painted frame. The first point is (21, 49): 3 px into the disc
    // from its left edge, at half its height, beside the initials rather than on them.
    const auto picture = frame();
    // The 40 px disc sits 8 px in (the card's padding) and is centred on the 62 px row.
    EXPECT_EQ(hex(picture.pixel(10 + 8 + 3, 10 + 8 + 31)), hex(palette()[31]));
    // (12, 50) is 2 px inside the card's left edge and so still within its 8 px padding.
    EXPECT_EQ(hex(picture.pixel(10 + 2, 10 + 40)), hex(palette()[0])) << "the card's own background";
}

TEST_F(BuildersTest, SettingRowsPushTheirControlToTheRightEdge)
{
    // The spacer takes what title and control leave. The 80 px button ends at 400 and so starts at
    // 320; being 26 px high in a 30 px row, it sits (30 - 26) / 2 = 2 px down.
    auto* row = place(makeSettingRow("Theme", "", makeButton("Change", SecondaryButton, 80)), { 0, 0, 400, 30 });
    ASSERT_EQ(row->children().size(), 3u) << "title, spacer, control";
    EXPECT_EQ(row->children()[2]->geometry(), Rect(320, 2, 400, 28));

    // 60 px are too few for both texts, so one has to shrink. The null control adds no child; the
    // description, which the first row lacked, makes up the three.
    auto* narrow = place(makeSettingRow("A long setting title", "and its description", nullptr), { 0, 40, 60, 70 });
    ASSERT_EQ(narrow->children().size(), 3u);
    EXPECT_EQ(narrow->children()[0]->width(), narrow->children()[0]->preferredSize().width) << "the title never shrinks";
    EXPECT_LT(narrow->children()[1]->width(), narrow->children()[1]->preferredSize().width)
        << "the description gives way, and ends in \u2026";

    auto* header = place(makeCardHeader("Appearance", "", "appearance.theme"), { 0, 80, 400, 100 });
    ASSERT_EQ(header->children().size(), 3u);
    EXPECT_EQ(header->children()[2]->geometry().right, 400);
    // An empty third text leaves its child out altogether.
    EXPECT_EQ(makeCardHeader("Appearance", "", "")->children().size(), 2u);
}

TEST_F(BuildersTest, LabeledControlWithoutHintCentresItsLabel)
{
    // The 60 px button and a 16 px gap leave 300 - 60 - 16 = 224 px for the text column.
    auto* row = place(makeLabeledControl("Accent", "", makeButton("Pick", GhostButton, 60)), { 0, 0, 300, 40 });
    Widget* texts = row->children().front().get();
    EXPECT_EQ(texts->geometry(), Rect(0, 0, 224, 40));
    ASSERT_EQ(texts->children().size(), 1u);
    // With no hint under it, the 18 px label is centred in the column's 40 px: (40 - 18) / 2 = 11.
    EXPECT_EQ(texts->children()[0]->geometry(), Rect(0, 11, 224, 29));
}

TEST_F(BuildersTest, StatusPillAndDot)
{
    usePalette("consoleDeep", accentColorFor("sky"));
    // A count of zero is still written out. The separators are labels too, so the counts stand at
    // children 0, 2 and 4.
    auto pill = makeStatusPill(3, 0, 1);
    EXPECT_EQ(texts(*pill), (std::vector<std::string> { "3 ok", "\u00B7", "0 warning", "\u00B7", "1 missing" }));
    EXPECT_EQ(pill->preferredSize().height, 22);
    EXPECT_EQ(static_cast<Label*>(pill->children()[0].get())->style()->color, palette()[18]);
    EXPECT_EQ(static_cast<Label*>(pill->children()[2].get())->style()->color, palette()[19]);
    // Read before the move below, which leaves pill empty.
    const int width = pill->preferredSize().width;
    place(std::move(pill), { 10, 10, 10 + width, 32 });
    EXPECT_EQ(hex(pixelAt({ 15, 21 })), hex(palette()[5]));

    // An 18 px square centred on (109, 109). The point 6 px right of the centre is in the halo,
    // and (130, 109) lies outside the square, where the bare window shows.
    place(makeDot(palette()[18]), { 100, 100, 118, 118 });
    EXPECT_EQ(hex(pixelAt({ 109, 109 })), hex(palette()[18]));
    const std::uint32_t halo = pixelAt({ 115, 109 });
    EXPECT_NE(halo, palette()[18]);
    EXPECT_NE(halo, pixelAt({ 130, 109 })) << "the halo tints what lies under it";
}

TEST_F(BuildersTest, TogglePillReportsTheNewStateOnEachClick)
{
    std::vector<bool> states;
    auto pill = makeTogglePill(false, "Amend previous commit", [&](bool on) { states.push_back(on); });
    const Size size = pill->preferredSize();
    EXPECT_EQ(size.height, 16);
    // The advance plus one pixel is cut to whole pixels before 38 px are added for the rest of the
    // pill: an advance of 120.4 would give 121 + 38 = 159.
    EXPECT_EQ(size.width, int(textAdvance("Amend previous commit", Font("", 400, 0, 12)) + 1) + 38);
    place(std::move(pill), { 10, 10, 10 + size.width, 26 });
    // Two clicks on the same spot switch the pill on, then off. The callback gets the state after
    // the click, hence true first.
    click({ 20, 18 });
    click({ 20, 18 });
    EXPECT_EQ(states, (std::vector<bool> { true, false }));

    auto* on = place(makeTogglePill(true, "On", {}), { 10, 40, 100, 56 });
    click({ 20, 48 }); // no callback: only the box flips
    EXPECT_FALSE(static_cast<CheckBox*>(on)->isChecked());
}

TEST_F(BuildersTest, ButtonsOfEachKind)
{
    // A width of 0 asks for a button as wide as its label needs; a positive width is taken as it
    // is.
    struct Case {
        int kind, width;
        std::uint32_t background;
        Font font;      // what the style paints the label in
        float padding;  // either side of it
    };
    const Case cases[] = {
        { SecondaryButton, 0, palette()[0], Font("", 500, 0, 11), 10 },
        { GhostButton, 0, 0x00000000, Font("", 500, 0, 11), 8 },
        { PrimaryButton, 0, palette()[15], Font("", 700, 0, 11), 10 }, // measured bold, as it is drawn
        { PrimaryButton, 120, palette()[15], Font("", 700, 0, 11), 10 },
        { 7, 0, 0xFFCCCCCC, Font(), 12 },                                 // unknown kind: the framework's default look
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto button = makeButton("Fetch", c.kind, c.width);
        // Rounded up, so that a fraction of a pixel does not cut into the label: an advance of
        // 27.3 with 10 px on either side is 47.3 and makes 48.
        const int measured = int(std::ceil(textAdvance("Fetch", c.font) + 2 * c.padding));
        EXPECT_EQ(button->preferredSize(), Size(c.width > 0 ? c.width : measured, 26));
        EXPECT_EQ(button->style()->background, c.background);
    }
    EXPECT_EQ(makeButtonStyle(PrimaryButton)->hoverBackground, darkenedColor(palette()[15]));
    EXPECT_EQ(makeButtonStyle(PrimaryButton)->pressedBackground, 0u);
    EXPECT_EQ(makeButtonStyle(PrimaryButton)->text, palette()[16]);
    EXPECT_EQ(makeButtonStyle(GhostButton)->pressedBackground, palette()[7]);
}

// A button sized to its label is measured in the font, size and weight its
// kind paints it in: a primary button's bold label of a long branch name ran
// into its padding, from border to border, measured at weight 500. At its
// size each shows its label whole, with the padding either side.
TEST_F(BuildersTest, AButtonSizedToItsLabelShowsItWholeInsideItsPadding)
{
    const std::string label = "Commit to feature/WIDE-4711-make-the-MERGE-dialog-remember-the-last-chosen-strategy";
    for (int kind : { SecondaryButton, GhostButton, PrimaryButton }) {
        SCOPED_TRACE(kind);
        // Width 0 makes the button measure its label. Its geometry is then exactly that size, with
        // no spare room that could hide a label measured too narrow.
        auto* button = add(makeButton(label, kind, 0));
        button->setGeometry(Rect::fromPointSize({ 10, 10 }, button->preferredSize()));
        const glimra::gfx::Bitmap picture = frame();
        EXPECT_EQ(vantor::testing::labelShortfall(picture, *button), "");
        EXPECT_EQ(vantor::testing::contentInPadding(picture, *button), "");
        window.removeChild(button);
    }
}

TEST_F(BuildersTest, SegmentedSelectsOnReleaseOverAnotherSegment)
{
    std::vector<std::size_t> changes;
    auto control = makeSegmented({ "Relative", "ISO" }, 0, [&](std::size_t index) { changes.push_back(index); });
    // A segment is its text's advance, cut to whole pixels, plus 20. With 2 px at both ends and 2
    // px between the segments the control is 2 + first + 2 + second + 2 wide, and the click points
    // below are counted off the same sum.
    const int first = int(textAdvance("Relative", Font("", 500, 0, 12))) + 20;
    const int second = int(textAdvance("ISO", Font("", 500, 0, 12))) + 20;
    EXPECT_EQ(control->preferredSize(), Size(2 + first + 2 + second + 2, 26));
    Widget* segmented = place(std::move(control), { 100, 100, 100 + 6 + first + second, 126 });
    (void)segmented;

    // This click and the next each land 1 px inside a 2 px strip that belongs to no segment, so
    // neither may report a change.
    click({ 101, 110 });                    // the left margin
    click({ 100 + 2 + first + 1, 110 });    // the gap between the segments
    EXPECT_TRUE(changes.empty());
    click({ 100 + 2 + first + 2 + 3, 110 }); // the second segment
    EXPECT_EQ(changes, (std::vector<std::size_t> { 1 }));
    click({ 100 + 2 + first + 2 + 3, 110 });
    EXPECT_EQ(changes.size(), 1u) << "already selected";
    // The highlight moved: the first segment shows the plain background, the second the accent tint.
    EXPECT_EQ(hex(pixelAt({ 100 + 2 + first / 2, 104 })), hex(palette()[0]));
    // y 104 is 4 px under the control's top edge, above the letters, so the segment's background
    // is sampled.
    EXPECT_NE(hex(pixelAt({ 100 + 2 + first + 2 + second / 2, 104 })), hex(palette()[0]));
}
