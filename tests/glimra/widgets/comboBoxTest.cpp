#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/comboBox.h"
#include "glimra/ui/comboBoxDropdown.h"
#include "glimra/ui/textField.h"

#include <string>
#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

TEST(ContainsIgnoringCase, MatchesSubstringsFoldingAsciiOnly)
{
    struct Case {
        const char* item;
        const char* query;
        bool matches;
    };
    const Case cases[] = {
        { "maintenance", "MAIN", true },
        { "domain", "Main", true },
        { "main", "", false },    // an empty query matches nothing
        { "ma", "main", false },  // longer than the item
        { "Ärger", "ä", false },  // only ASCII letters fold
        { "Ärger", "Är", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " / " + c.query);
        EXPECT_EQ(containsIgnoringCase(c.item, c.query), c.matches);
    }
}

namespace {

// A 240 × 36 combo box with three items, inside a page that records keys.
class ComboBoxTest : public vantor::test::WidgetFixture {
protected:
    ComboBoxTest()
    {
        page = add(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 800, 600 }));
        box = page->addChild(std::make_unique<ComboBox>(Rect { 20, 100, 260, 136 }, "Branch"));
        for (const char* item : { "Main", "maintenance", "domain" })
            box->addItem(item);
        box->itemSelected.connect([this](std::size_t index) {
            picked.push_back(index);
            openWhenPicked.push_back(box->isOpen());
            textWhenPicked.push_back(box->text());
        });
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> texts;
        for (std::size_t index : box->filteredIndices())
            texts.push_back(box->itemText(index));
        return texts;
    }

    EventLog log;
    RecordingWidget* page = nullptr;
    ComboBox* box = nullptr;
    std::vector<std::size_t> picked;
    std::vector<bool> openWhenPicked;
    std::vector<std::string> textWhenPicked;
};

} // namespace

TEST_F(ComboBoxTest, TypingFiltersAndOpensTheList)
{
    click({ 50, 118 }); // on the field: the box takes the focus
    EXPECT_EQ(window.focusWidget(), box);
    type("MAIN");
    EXPECT_EQ(box->text(), "MAIN");
    EXPECT_TRUE(box->isOpen());
    EXPECT_EQ(shown(), (std::vector<std::string> { "Main", "maintenance", "domain" }));

    type("t");
    EXPECT_EQ(shown(), std::vector<std::string> { "maintenance" });
    type("x"); // nothing matches: the list closes
    EXPECT_FALSE(box->isOpen());
    for (int i = 0; i < 6; ++i)
        key(Key::Backspace);
    EXPECT_EQ(box->text(), "");
    EXPECT_FALSE(box->isOpen()); // an empty text closes it too
}

TEST_F(ComboBoxTest, ArrowsWrapAndEnterPicksAfterClosing)
{
    click({ 50, 118 });
    type("main");
    key(Key::Up); // no highlight: the first row
    EXPECT_EQ(box->dropdown()->highlightedIndex(), std::size_t(0));
    key(Key::Up); // the first row stays
    EXPECT_EQ(box->dropdown()->highlightedIndex(), std::size_t(0));
    key(Key::Down);
    key(Key::Down);
    key(Key::Down); // past the last row: back to the first
    EXPECT_EQ(box->dropdown()->highlightedIndex(), std::size_t(0));
    key(Key::Down);
    key(Key::Enter);
    EXPECT_EQ(picked, std::vector<std::size_t> { 1 });
    EXPECT_EQ(openWhenPicked, std::vector<bool> { false });
    EXPECT_EQ(textWhenPicked, std::vector<std::string> { "maintenance" });
    EXPECT_EQ(box->currentIndex(), std::size_t(1));
    EXPECT_EQ(box->field()->cursorPosition(), box->text().size());
    EXPECT_TRUE(log.empty());
}

TEST_F(ComboBoxTest, EnterWithoutAHighlightKeepsTheListOpen)
{
    click({ 50, 118 });
    type("ma");
    key(Key::Enter);
    EXPECT_TRUE(box->isOpen());
    EXPECT_EQ(box->text(), "ma");
    key(Key::Escape); // the typed text stays
    EXPECT_FALSE(box->isOpen());
    EXPECT_EQ(box->text(), "ma");
}

TEST_F(ComboBoxTest, TheButtonShowsEveryItemAndAPickByMouseFillsTheField)
{
    click({ 250, 118 }); // the button area right of the field
    ASSERT_TRUE(box->isOpen());
    EXPECT_EQ(shown().size(), 3u);
    const Rect list = box->dropdown()->geometry();
    EXPECT_EQ(list.top, 136);
    click({ list.left + 20, list.top + 36 * 3 + 5 }); // outside the list: closes it, picks nothing
    EXPECT_FALSE(box->isOpen());
    EXPECT_TRUE(picked.empty());

    click({ 250, 118 });
    click({ list.left + 20, list.top + 36 * 2 + 10 });
    EXPECT_EQ(picked, std::vector<std::size_t> { 2 });
    EXPECT_EQ(box->text(), "domain");
    EXPECT_EQ(window.focusWidget(), box);
}

TEST_F(ComboBoxTest, SetTextAndPicksDoNotRefilter)
{
    box->setText("dom");
    EXPECT_FALSE(box->isOpen());
    box->pickItem(0);
    EXPECT_FALSE(box->isOpen());
    EXPECT_EQ(box->text(), "Main");
}

TEST_F(ComboBoxTest, RemovingItemsKeepsTheListWithinTheItems)
{
    click({ 50, 118 });
    type("main");
    box->pickItem(2);
    box->removeItem(0);
    EXPECT_EQ(box->currentIndex(), std::size_t(1)); // shifted down with its item
    box->removeItem(1);
    EXPECT_EQ(box->currentIndex(), std::nullopt);

    box->setText("");
    type("ma"); // "maintenance" only now
    ASSERT_TRUE(box->isOpen());
    box->removeItem(0);
    EXPECT_FALSE(box->isOpen()); // nothing left to show
    EXPECT_TRUE(box->filteredIndices().empty());
}

TEST_F(ComboBoxTest, KeysTheFieldLeavesStillMoveTheFocus)
{
    auto* next = add(std::make_unique<ComboBox>(Rect { 300, 100, 500, 136 }));
    click({ 50, 118 });
    key(Key::Tab);
    EXPECT_EQ(window.focusWidget(), next); // the inner field is no Tab stop
    EXPECT_EQ(log, EventLog { "page:key:2" }); // the page saw the Tab once on its way up
}

TEST_F(ComboBoxTest, TheListOpensWhereWholeRowsFitMeasuredInWindowCoordinates)
{
    // The box sits 240 px down a panel that starts at y 300: 24 px free below
    // it in the window, 540 above. Only window coordinates say "above".
    auto* panel = add(std::make_unique<RecordingWidget>("panel", log, Rect { 0, 300, 800, 600 }));
    auto* low = panel->addChild(std::make_unique<ComboBox>(Rect { 20, 240, 260, 276 }, "Remote"));
    for (int i = 0; i < 20; ++i)
        low->addItem("origin " + std::to_string(i));
    const int rowHeight = int(low->style()->itemHeight);
    const int rows = int(low->style()->maxVisibleItems);

    click({ 250, 300 + 258 }); // the button area
    ASSERT_TRUE(low->isOpen());
    EXPECT_EQ(low->dropdown()->geometry(), (Rect { 20, 540 - rows * rowHeight, 260, 540 }));

    // Matches that shrink while it is open keep its height: the list does not jump.
    key(Key::Escape);
    ASSERT_FALSE(low->isOpen());
    type("o"); // every item matches
    ASSERT_TRUE(low->isOpen());
    const Rect opened = low->dropdown()->geometry();
    EXPECT_EQ(opened.bottom, 540);
    type("rigin 17"); // one match left
    ASSERT_TRUE(low->isOpen());
    EXPECT_EQ(low->filteredIndices().size(), 1u);
    EXPECT_EQ(low->dropdown()->geometry(), opened);
}
