#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/control.h"
#include "glimra/ui/popup.h"

#include <functional>
#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

// A popup that logs its input and may run something from its own handlers.
class LoggingPopup : public Popup {
public:
    LoggingPopup(Widget* anchor, EventLog& log, std::string name, int width = 100, int height = 60)
        : Popup(anchor, width, height)
        , m_log(log)
        , m_name(std::move(name))
    {
    }
    std::function<void()> onPress;
    bool acceptKeys = true;

protected:
    void mousePressEvent(MouseButtonPressEvent& event) override
    {
        m_log.push_back(m_name + ":press");
        if (onPress)
            onPress(); // may close this popup
        event.accept();
    }
    void keyPressEvent(KeyPressEvent& event) override
    {
        m_log.push_back(m_name + ":key");
        if (acceptKeys)
            event.accept();
    }

private:
    EventLog& m_log;
    std::string m_name;
};

class PopupTest : public vantor::test::WidgetFixture {
protected:
    PopupTest()
    {
        page = add(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 800, 600 }));
        anchor = page->addChild(std::make_unique<RecordingWidget>("anchor", log, Rect { 100, 40, 180, 64 }));
    }
    LoggingPopup* openOwned(const std::string& name, Point at)
    {
        auto popup = std::make_unique<LoggingPopup>(anchor, log, name);
        LoggingPopup* plain = popup.get();
        plain->move(at);
        window.addPopup(std::move(popup));
        return plain;
    }

    EventLog log;
    RecordingWidget* page = nullptr;
    RecordingWidget* anchor = nullptr;
};

} // namespace

TEST_F(PopupTest, PlacementBesideTheAnchor)
{
    Popup negative(anchor, -10, 20);
    EXPECT_EQ(negative.geometry(), (Rect { -10, 0, 0, 20 }));

    struct Case {
        int placement;
        Point topLeft;
    };
    // The anchor lies at (100, 40), 80 x 24, near the window's top left corner.
    const Case cases[] = {
        { 0, { 100, 64 } }, // below, left edges aligned
        { 1, { 0, 64 } },   // below, right edges aligned: moved in at the window's left edge
        { 2, { 100, 64 } }, // above: no room there, so below
        { 3, { 180, 40 } }, // left of it: no room there, so right of it
        { 4, { 180, 40 } }, // right of it
        { 7, { 0, 0 } },    // unknown: the window origin
    };
    Popup popup(anchor, 200, 60);
    for (const auto& c : cases) {
        popup.placeNearAnchor(c.placement);
        EXPECT_EQ(popup.geometry(), Rect::fromPointSize(c.topLeft, { 200, 60 })) << c.placement;
        EXPECT_EQ(popup.windowPosition(), c.topLeft);
    }
}

TEST_F(PopupTest, ClosingActsOnce)
{
    Popup popup(anchor, 50, 50);
    window.openPopup(&popup);
    window.openPopup(&popup); // no second entry
    EXPECT_EQ(window.openPopups().size(), 1u);
    popup.close();
    EXPECT_FALSE(popup.isOpen());
    EXPECT_TRUE(window.openPopups().empty());
    popup.close();
    EXPECT_FALSE(popup.isOpen());
}

TEST_F(PopupTest, APressOutsideEveryPopupClosesThemAllAndGoesNowhere)
{
    openOwned("first", { 300, 100 });
    openOwned("second", { 350, 120 });
    click({ 600, 500 });
    EXPECT_TRUE(window.openPopups().empty());
    EXPECT_TRUE(log.empty()); // the page under the pointer saw nothing
    click({ 600, 500 });
    EXPECT_EQ(log, (EventLog { "page:press(600,500)", "page:release(600,500)" }));
}

TEST_F(PopupTest, KeysGoToTheTopmostPopupOnly)
{
    anchor->takesFocus = true;
    anchor->setFocus(true);
    openOwned("first", { 300, 100 });
    LoggingPopup* second = openOwned("second", { 350, 120 });
    second->acceptKeys = false; // even unaccepted, the key goes no further
    key(Key::Character, KeyModifier::None, "a");
    key(Key::Tab);
    EXPECT_EQ(log, (EventLog { "second:key", "second:key" }));
    EXPECT_TRUE(anchor->hasFocus());

    click({ 320, 110 }); // a press reaches the topmost popup that contains it
    EXPECT_EQ(log.back(), "first:press");
    EXPECT_EQ(window.openPopups().size(), 2u);
}

TEST_F(PopupTest, APopupClosingItselfInItsHandlerLivesUntilTheNextFrame)
{
    LoggingPopup* popup = openOwned("self", { 300, 100 });
    bool stillThere = false;
    popup->onPress = [&] {
        popup->close();
        stillThere = !popup->isOpen(); // touching it after its close is fine
    };
    click({ 320, 120 });
    EXPECT_TRUE(stillThere);
    EXPECT_TRUE(window.openPopups().empty());
    frame(); // deleted here
    click({ 320, 120 });
    EXPECT_EQ(log.back(), "page:release(320,120)");
}

TEST_F(PopupTest, ACreatorDeletingItsOpenPopupTakesItOutOfTheLayer)
{
    auto kept = std::make_unique<LoggingPopup>(anchor, log, "kept");
    kept->move({ 300, 100 });
    window.openPopup(kept.get());
    press({ 320, 120 }); // the window remembers the pressed popup
    kept.reset();
    release({ 320, 120 });
    frame();
    EXPECT_TRUE(window.openPopups().empty());

    // Without an anchor a popup never counts as open, yet the window must forget it too.
    auto loose = std::make_unique<LoggingPopup>(nullptr, log, "loose");
    window.openPopup(loose.get());
    loose.reset();
    EXPECT_TRUE(window.openPopups().empty());
    frame();
    key(Key::Escape);
}

TEST_F(PopupTest, FocusNeverStaysInsideAClosedPopup)
{
    class Field : public Control {
    public:
        using Control::Control;
    };
    auto popup = std::make_unique<LoggingPopup>(anchor, log, "panel", 200, 100);
    popup->move({ 300, 100 });
    auto* field = popup->addChild(std::make_unique<Field>(Rect { 10, 10, 110, 40 }));
    LoggingPopup* plain = popup.get();
    window.addPopup(std::move(popup));
    click({ 320, 120 });
    ASSERT_EQ(window.focusWidget(), field);
    plain->close();
    EXPECT_EQ(window.focusWidget(), nullptr);
    frame(); // the popup and its field are deleted
    key(Key::Character, KeyModifier::None, "x");
    EXPECT_EQ(window.focusWidget(), nullptr);
}

TEST_F(PopupTest, TheFocusGoesBackWhereItWasWhenThePopupsThatTookItClose)
{
    class Field : public Control {
    public:
        using Control::Control;
    };
    auto* other = page->addChild(std::make_unique<Field>(Rect { 10, 300, 110, 330 }));
    anchor->takesFocus = true;
    const auto openPanel = [&] {
        auto popup = std::make_unique<LoggingPopup>(anchor, log, "panel", 200, 100);
        popup->move({ 300, 100 });
        popup->addChild(std::make_unique<Field>(Rect { 10, 10, 110, 40 }));
        LoggingPopup* plain = popup.get();
        window.addPopup(std::move(popup));
        return plain;
    };

    anchor->setFocus(true);
    LoggingPopup* panel = openPanel();
    LoggingPopup* nested = openOwned("nested", { 500, 300 });
    click({ 320, 120 }); // the panel's field takes the keys
    ASSERT_NE(window.focusWidget(), anchor);
    nested->close();
    EXPECT_NE(window.focusWidget(), anchor) << "another popup is still open";
    panel->close();
    EXPECT_EQ(window.focusWidget(), anchor);
    frame();

    // Focus moved elsewhere while the popup showed stays there.
    panel = openPanel();
    other->setFocus(true);
    panel->close();
    EXPECT_EQ(window.focusWidget(), other);
    frame();

    // The widget that had it went away meanwhile: nothing to give back to.
    panel = openPanel();
    click({ 320, 120 });
    page->removeChild(other);
    panel->close();
    EXPECT_EQ(window.focusWidget(), nullptr);
    frame();
    key(Key::Character, KeyModifier::None, "x");
}
