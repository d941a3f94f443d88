/*
 * Checks how a page asks to be left, sizes and paints its content, and keeps its breadcrumb up to
 * date. Escape and the back link both end in the page's backRequested signal, which the first test
 * counts while a parent widget listens for keys that get past the page. Geometry and colours are
 * read from widgets placed in the fixture's window; the breadcrumb and label tests need no window
 * geometry and look at the built widgets directly.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/labels.h"
#include "desktop/kit/page.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textField.h"

using namespace vantor::desktop;
using namespace glimra::ui;

namespace {

// Adds a reader for breadcrumbs, so that tests can compare a whole crumb with one list of strings.
class PageTest : public vantor::test::KitFixture {
protected:
    /** The texts of a breadcrumb's three parts, back element first. */
    static std::vector<std::string> crumbTexts(Widget& crumb)
    {
        std::vector<std::string> texts;
        for (const auto& child : crumb.children()) {
            // The "button:" prefix tells a clickable back link from a plain label with the same
            // text. Children of other types are passed over and would show up as a missing entry.
            if (auto* button = dynamic_cast<PushButton*>(child.get()))
                texts.push_back("button:" + button->text());
            else if (auto* label = dynamic_cast<Label*>(child.get()))
                texts.push_back(label->text());
        }
        return texts;
    }
};

} // namespace

TEST_F(PageTest, EscapeAndTheBackLinkEachAskToLeaveOnce)
{
    // The page gets a parent other than the window, so that a key it does not consume can be seen
    // bubbling on.
    auto* holder = place(std::make_unique<Widget>(), { 0, 0, 800, 600 });
    int keysReachingParent = 0;
    holder->keyPressed.connect([&](KeyPressEvent&) { ++keysReachingParent; });
    auto* page = holder->addChild(std::make_unique<Page>());
    page->setGeometry({ 0, 0, 800, 600 });
    auto content = std::make_unique<Widget>();
    Widget* header = content->addChild(page->makeHeader("Clone from URL"));
    header->setGeometry({ 10, 10, 400, 30 });
    auto* field = content->addChild(std::make_unique<TextField>("", nullptr));
    field->setGeometry({ 10, 50, 300, 80 });
    page->setContent(std::move(content), 0);

    int requests = 0;
    page->backRequested.connect([&] { ++requests; });

    // The point is inside the field's rectangle, which runs from (10, 50) to (300, 80) in window
    // coordinates because holder, page and content all start at the origin.
    click({ 20, 65 }); // focus the field; Escape bubbles from it to the page
    key(Key::Escape);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(keysReachingParent, 0) << "the page consumes Escape";
    // A key other than Escape must not count as a request to leave.
    key(Key::Tab);
    EXPECT_EQ(requests, 1);

    auto* crumb = header->children().front().get();
    auto* back = dynamic_cast<PushButton*>(crumb->children().front().get());
    ASSERT_NE(back, nullptr);
    const Rect link = back->geometry();
    // Each geometry is relative to its parent, so the offsets add up: 10 for the header, then the
    // crumb's and the link's own position, then 4 pixels to land inside the link.
    const Point onLink { 10 + crumb->geometry().left + link.left + 4, 10 + crumb->geometry().top + link.top + 4 };
    click(onLink);
    EXPECT_EQ(requests, 2);
    // The page only asks and stays as it is, so a second click on the same spot asks again.
    click(onLink);
    EXPECT_EQ(requests, 3);
}

TEST_F(PageTest, ContentIsAtLeastItsMinimumHeightAndScrollsTheRest)
{
    struct Case {
        int minHeight, contentHeight, maxScroll;
    };
    // The page is 800 high and the content takes the larger of that and the minimum: 1000 leaves
    // 200 to scroll, while 600 and 0 are both stretched to 800 with nothing to scroll.
    const Case cases[] = { { 1000, 1000, 200 }, { 600, 800, 0 }, { 0, 800, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minHeight);
        auto page = std::make_unique<Page>();
        Page* plain = place(std::move(page), { 0, 0, 700, 800 });
        plain->setContent(std::make_unique<Widget>(), c.minHeight);
        EXPECT_EQ(plain->content()->geometry(), Rect(0, 0, 700, c.contentHeight));
        EXPECT_EQ(plain->scrollView()->maxScrollY(), c.maxScroll);
        window.removeChild(plain);
    }
}

TEST_F(PageTest, PaintsThePageColourUnderItsContent)
{
    for (const char* variant : { "tideMinimal", "consoleDeep" }) {
        SCOPED_TRACE(variant);
        usePalette(variant, 0xFF4D9DE0);
        Page* page = place(std::make_unique<Page>(), { 0, 0, 300, 200 });
        EXPECT_EQ(pixelAt({ 150, 100 }), palette()[4]);
        // With the page out of the way the same point must change colour, which shows that the
        // first check did not just read the window's background.
        page->setGeometry({ 0, 0, 0, 200 }); // no width: nothing painted, the window shows through
        // pixelAt() paints only what is dirty, so the window is marked for repainting before the
        // point is read again.
        window.update();
        EXPECT_NE(pixelAt({ 150, 100 }), palette()[4]);
        window.removeChild(page);
    }
}

TEST_F(PageTest, ANewRootReplacesOnlyTheBackLink)
{
    // The header is never given to the page as content; the test keeps it. The page must still
    // find it when the root changes.
    Page page;
    auto header = page.makeHeader("Clone from URL");
    ASSERT_EQ(header->children().size(), 1u);
    EXPECT_EQ(crumbTexts(*header->children().front()),
        (std::vector<std::string> { "button:\u2190  Main", "\u203A", "Clone from URL" }));
    page.setBreadcrumbRoot("Repository");
    // Still one child: the old crumb is replaced, not joined by a second one.
    ASSERT_EQ(header->children().size(), 1u);
    EXPECT_EQ(crumbTexts(*header->children().front()),
        (std::vector<std::string> { "button:\u2190  Repository", "\u203A", "Clone from URL" }));
}

TEST_F(PageTest, BreadcrumbWithoutACallbackShowsAPlainLabel)
{
    // The empty callback leaves nothing to call on a click, so the back element is a Label and its
    // text has no "button:" prefix.
    auto crumb = makeBreadcrumb("Main", "Settings", {});
    EXPECT_EQ(crumbTexts(*crumb), (std::vector<std::string> { "\u2190  Main", "\u203A", "Settings" }));
    auto* back = dynamic_cast<Label*>(crumb->children().front().get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->style()->color, palette()[13]);
    auto* current = dynamic_cast<Label*>(crumb->children().back().get());
    EXPECT_EQ(current->style()->color, palette()[11]);
    EXPECT_EQ(current->style()->font, Font("", 500, 0, 11.5f));
}

TEST_F(PageTest, LabelsAndLinksAreAsLargeAsTheirText)
{
    const Font font("", 400, 0, 13);
    // Empty text still measures one pixel wide and a line high, so a label without text never gets
    // an empty size.
    const Size empty = measureTextSize("", font);
    EXPECT_EQ(empty.width, 1);
    EXPECT_GT(empty.height, 10);
    auto label = makeStyledLabel("Fetch origin", palette()[12], font);
    const Size text = measureTextSize("Fetch origin", font);
    EXPECT_EQ(label->preferredSize(), text);
    EXPECT_GT(text.width, 60);
    auto link = makeLinkButton("Fetch origin", font, palette()[15], palette()[6], palette()[11]);
    EXPECT_EQ(link->preferredSize(), text);
    // No padding and a fully transparent background: this is what lets the link have exactly the
    // size of its text, as the label above does.
    EXPECT_EQ(link->style()->paddingX, 0.0f);
    EXPECT_EQ(link->style()->background, 0x00000000u);
    EXPECT_EQ(link->style()->hoverText, palette()[11]);
}
