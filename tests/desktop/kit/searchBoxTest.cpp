/*
 * Drives a search box with simulated clicks, keys and time, and checks what it reports and draws.
 * Edits reach queryChanged only after 500 ms without another edit, while Up, Down, Return and
 * Escape are reported at once through signals of their own. The fixture records both kinds in two
 * lists, and advance() moves the time on which the debounce depends.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/searchBox.h"
#include "glimra/ui/spinner.h"
#include "glimra/ui/textField.h"

#include <fmt/format.h>

using namespace vantor::desktop;
using vantor::test::hex;
using namespace glimra::ui;
using namespace std::chrono_literals;

namespace {

class SearchBoxTest : public vantor::test::KitFixture {
protected:
    SearchBoxTest()
    {
        // The box is 220 by 32 pixels with its corner at (100, 20); child geometry in the tests is
        // relative to that corner.
        box = place(std::make_unique<SearchBox>(vantor::test::assetsDir(), 32, 500ms), { 100, 20, 320, 52 });
        box->queryChanged.connect([this](const std::string& text) { queries.push_back(text); });
        box->upPressed.connect([this] { keys.push_back("up"); });
        box->downPressed.connect([this] { keys.push_back("down"); });
        box->enterPressed.connect([this] { keys.push_back("enter"); });
        box->escapePressed.connect([this] { keys.push_back("escape"); });
        // The field needs the focus before a test can type. In the box this point is (100, 16),
        // inside the field's 30 to 190 by 5 to 27.
        click({ 200, 36 }); // into the field
    }

    // Owned by the window; the tests only borrow it.
    SearchBox* box = nullptr;
    std::vector<std::string> queries;
    std::vector<std::string> keys;
};

} // namespace

TEST_F(SearchBoxTest, ReportsTheTextOnceTypingPausesForTheDebounce)
{
    EXPECT_EQ(box->textField()->geometry(), Rect(30, 5, 190, 27));
    type("a");
    advance(300);
    type("b");
    // 799 ms after "a" but only 499 ms after "b", so a timer that was not restarted would have
    // fired by now.
    advance(499);
    EXPECT_TRUE(queries.empty()) << "each edit restarts the interval";
    advance(1);
    EXPECT_EQ(queries, (std::vector<std::string> { "ab" }));
    advance(2000);
    EXPECT_EQ(queries.size(), 1u) << "once per quiet period";

    // Two edits in one quiet period give a single report, and emptying the field is reported like
    // any other text.
    key(Key::Backspace);
    key(Key::Backspace);
    advance(500);
    EXPECT_EQ(queries, (std::vector<std::string> { "ab", "" }));
    type("   ");
    advance(500);
    EXPECT_EQ(queries.back(), "   ") << "untrimmed";
}

TEST_F(SearchBoxTest, NavigationKeysAreSignalsAndNotEdits)
{
    type("ab");
    advance(100);
    key(Key::Return);
    EXPECT_EQ(keys, (std::vector<std::string> { "enter" })) << "at once";
    // 499 ms since the typing. Return, pressed at 100 ms, neither sends the query early nor
    // restarts the interval.
    advance(399);
    EXPECT_TRUE(queries.empty());
    advance(1);
    EXPECT_EQ(queries, (std::vector<std::string> { "ab" }));

    // A modifier does not turn the key into something else: Shift+Up still counts as up.
    key(Key::Up, KeyModifier::Shift);
    key(Key::Down);
    key(Key::Escape);
    EXPECT_EQ(keys, (std::vector<std::string> { "enter", "up", "down", "escape" }));
    EXPECT_EQ(box->text(), "ab") << "Escape leaves the text";
    // The caret stood after "ab" at position 2, so one step left gives 1.
    key(Key::Left);
    EXPECT_EQ(box->textField()->cursorPosition(), 1u) << "the caret keys still reach the field";
}

TEST_F(SearchBoxTest, PlaceholderAndFocusBorder)
{
    const auto withText = [&](bool focused) {
        if (!focused)
            box->textField()->setFocus(false);
        return frame();
    };
    auto picture = withText(true);
    EXPECT_EQ(hex(picture.pixel(200, 20)), hex(palette()[15])) << "accent border while focused";
    // Looks for any opaque pixel that differs from the field's background, palette entry 5, in a
    // strip that starts at the field's left edge, x = 130 in the window.
    bool placeholder = false;
    for (int x = 131; x < 170; ++x)
        for (int y = 28; y < 44; ++y)
            placeholder |= picture.pixel(x, y) != palette()[5] && (picture.pixel(x, y) >> 24) == 0xFF;
    EXPECT_TRUE(placeholder) << "\"Search\" shows while the text is empty, focused or not";
    picture = withText(false);
    EXPECT_EQ(hex(picture.pixel(200, 20)), hex(palette()[9]));

    box->setBusy(true);
    EXPECT_TRUE(box->isBusy());
    bool spinnerPlaced = false;
    for (const auto& child : box->children())
        if (auto* spinner = dynamic_cast<Spinner*>(child.get()))
            spinnerPlaced = spinner->geometry() == Rect(196, 9, 210, 23);
    // The spinner is 14 pixels square, right of the field, which ends at 190, and centred in the
    // box's height of 32: 9 above and 9 below.
    EXPECT_TRUE(spinnerPlaced);
}
