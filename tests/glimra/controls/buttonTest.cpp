#include "glimra/ui/checkBox.h"
#include "glimra/ui/checkBoxStyle.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/theme.h"
#include "tests/glimra/controls/controlFixture.h"
#include "tests/support/paintedButtonLabel.h"

#include <cmath>

using namespace glimra::ui;
using vantor::test::ControlFixture;

namespace {

// A parent that sees the keys its children did not accept.
class KeyWitness : public Widget {
public:
    using Widget::Widget;
    int keysSeen = 0;

protected:
    void keyPressEvent(KeyPressEvent& event) override
    {
        ++keysSeen;
        event.accept();
    }
};

enum class Step {
    MoveIn, MoveOut, PressLeft, ReleaseLeft, PressRight, ReleaseRight, Space, Enter, Letter, Disable, Enable,
    DragSource,   // the button becomes a drag source
    MoveAway,     // far enough from the press to start a drag, which takes the release
    ResizeParent, // the layout moves things while the button is held
    HideButton,
};

} // namespace

class ButtonScripts : public ControlFixture {
protected:
    ButtonScripts()
    {
        parent = add(std::make_unique<KeyWitness>(Rect { 0, 0, 300, 100 }));
        button = parent->addChild(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "OK"));
        button->clicked.connect([this](ButtonClickEvent& event) {
            ++clicks;
            EXPECT_EQ(event.target(), button);
        });
    }

    void run(Step step)
    {
        switch (step) {
        case Step::MoveIn:
            native().moveMouse({ 50, 20 });
            break;
        case Step::MoveOut:
            native().moveMouse({ 200, 80 });
            break;
        case Step::PressLeft:
            native().pressMouse(pointer());
            break;
        case Step::ReleaseLeft:
            native().releaseMouse(pointer());
            break;
        case Step::PressRight:
            native().pressMouse(pointer(), MouseButton::Right);
            break;
        case Step::ReleaseRight:
            native().releaseMouse(pointer(), MouseButton::Right);
            break;
        case Step::Space:
            native().pressKey(Key::Character, KeyModifier::None, " ");
            break;
        case Step::Enter:
            native().pressKey(Key::Return);
            break;
        case Step::Letter:
            native().pressKey(Key::Character, KeyModifier::None, "a");
            break;
        case Step::Disable:
            button->setEnabled(false);
            break;
        case Step::Enable:
            button->setEnabled(true);
            break;
        case Step::DragSource:
            button->setDragEnabled(true);
            button->dragStarted.connect([](DragStartEvent& event) { event.data().setText("payload"); });
            break;
        case Step::MoveAway:
            native().moveMouse({ 80, 30 });
            break;
        case Step::ResizeParent:
            parent->resize({ parent->width() + 10, parent->height() });
            break;
        case Step::HideButton:
            button->setVisible(false);
            break;
        }
        if (step == Step::MoveIn || step == Step::MoveOut)
            inside = step == Step::MoveIn;
    }
    Point pointer() const { return inside ? Point { 50, 20 } : Point { 200, 80 }; }

    KeyWitness* parent = nullptr;
    PushButton* button = nullptr;
    int clicks = 0;
    bool inside = false;
};

TEST_F(ButtonScripts, PointerAndKeyScripts)
{
    using enum Step;
    struct Case {
        const char* name;
        bool focused;
        std::vector<Step> steps;
        int clicks;
        int state;
        int keysBubbled;
    };
    const Case cases[] = {
        { "click", false, { MoveIn, PressLeft, ReleaseLeft }, 1, Button::Hovered, 0 },
        { "press, out, release clicks nothing", false, { MoveIn, PressLeft, MoveOut, ReleaseLeft }, 0, Button::Normal, 0 },
        { "out and back in before release", false, { MoveIn, PressLeft, MoveOut, MoveIn, ReleaseLeft }, 1, Button::Hovered, 0 },
        { "right button", false, { MoveIn, PressRight, ReleaseRight }, 0, Button::Hovered, 0 },
        { "space clicks at once, every press", true, { Space, Space }, 2, Button::Normal, 0 },
        { "enter and letters bubble", true, { Enter, Letter }, 0, Button::Normal, 2 },
        { "disabled ignores everything", true, { Disable, MoveIn, PressLeft, ReleaseLeft, Space }, 0, Button::Disabled, 1 },
        { "enabling returns to normal under the pointer", false, { MoveIn, Disable, Enable }, 0, Button::Normal, 0 },
        { "leave after hover", false, { MoveIn, MoveOut }, 0, Button::Normal, 0 },
        // Presses that end without their release reaching the button leave it unpressed.
        { "another button during the press", false, { MoveIn, PressLeft, PressRight, ReleaseRight, ReleaseLeft }, 1, Button::Hovered, 0 },
        { "the other button released last", false, { MoveIn, PressLeft, PressRight, ReleaseLeft, ReleaseRight }, 1, Button::Hovered, 0 },
        { "a drag takes the release", false, { DragSource, MoveIn, PressLeft, MoveAway, ReleaseLeft }, 0, Button::Normal, 0 },
        { "the parent is laid out anew", false, { MoveIn, PressLeft, ResizeParent, ReleaseLeft }, 0, Button::Normal, 0 },
        { "hidden while pressed", false, { MoveIn, PressLeft, HideButton, ReleaseLeft }, 0, Button::Normal, 0 },
        { "a lost release", false, { MoveIn, PressLeft, PressLeft, ReleaseLeft }, 1, Button::Hovered, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh button for each script, focused where the script needs it.
        parent->removeChild(button);
        button = parent->addChild(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "OK"));
        button->clicked.connect([this](ButtonClickEvent&) { ++clicks; });
        native().moveMouse({ 390, 190 });
        native().releaseMouse({ 390, 190 });
        clicks = 0;
        parent->keysSeen = 0;
        inside = false;
        if (c.focused)
            button->setFocus(true);
        for (Step step : c.steps)
            run(step);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(button->state(), c.state);
        EXPECT_EQ(parent->keysSeen, c.keysBubbled);
        EXPECT_FALSE(button->isPressed()) << "every mouse button is up";
    }
}

TEST_F(ButtonScripts, PressFocusesTheButton)
{
    run(Step::MoveIn);
    run(Step::PressLeft);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(button->state(), Button::Pressed);
}

TEST_F(ButtonScripts, SlotMayDeleteTheButton)
{
    button->clicked.connect([this](ButtonClickEvent&) {
        parent->removeChild(button);
        button = nullptr;
    });
    run(Step::MoveIn);
    run(Step::PressLeft);
    run(Step::ReleaseLeft);
    EXPECT_EQ(button, nullptr);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlFixture, CheckBoxSlotsReadTheNewValue)
{
    auto* box = add(std::make_unique<CheckBox>(Rect { 10, 10, 150, 30 }, "Amend"));
    std::vector<bool> seen;
    box->clicked.connect([&](ButtonClickEvent&) { seen.push_back(box->isChecked()); });
    native().moveMouse({ 20, 20 });
    native().pressMouse({ 20, 20 });
    native().releaseMouse({ 20, 20 });
    native().pressKey(Key::Character, KeyModifier::None, " ");
    EXPECT_EQ(seen, (std::vector<bool> { true, false }));
    box->setChecked(true); // no signal
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(box->isChecked());
}

TEST_F(ControlFixture, PaintedLooksFollowTheState)
{
    auto style = lightTheme()->pushButtonStyle();
    auto* button = add(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "", style));
    app.offscreen().processPending();
    EXPECT_EQ(native().picture().pixel(60, 25), style->background);
    native().moveMouse({ 60, 25 });
    app.offscreen().processPending();
    EXPECT_EQ(native().picture().pixel(60, 25), style->hoverBackground);
    button->setEnabled(false);
    app.offscreen().processPending();
    EXPECT_EQ(native().picture().pixel(60, 25), style->disabledBackground);
}

TEST_F(ControlFixture, ThemeChangeReplacesAGivenStyle)
{
    auto custom = std::make_shared<PushButtonStyle>(0xffff0000, 0xff000000, 0, 0, 0);
    auto* button = add(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "", custom));
    auto* box = add(std::make_unique<CheckBox>(Rect { 10, 50, 110, 80 }, ""));
    EXPECT_EQ(button->style(), custom);
    app.setTheme(darkTheme());
    window.propagateThemeChanged();
    EXPECT_NE(button->style(), custom);
    EXPECT_EQ(button->style()->background, darkTheme()->pushButtonStyle()->background);
    EXPECT_EQ(box->style()->background, darkTheme()->checkBoxStyle()->background);
}

namespace {

// What a page gives a button sized to its label beside the label's width:
// often less than the style's padding on each side (10 here, in a border of 1).
constexpr int borderOnly = 2, halfPadding = 12, paddingLessOne = 21;

} // namespace

// The sidebar's banner sizes its buttons to their labels with 8 pixels of the
// 10 of padding, the rebase planner its arrows 30 wide: the label shows whole
// wherever the inside of the border holds it, in every font, beside an icon
// or not. Only a button narrower than that cuts its label, with an ellipsis.
TEST_F(ControlFixture, AButtonSizedToItsLabelPaintsItWhole)
{
    const Font body("Inter", 400, 0, 13), compact("Inter", 500, 0, 11), bold("Inter", 700, 0, 12);
    const Font mono("JetBrainsMono", 400, 0, 11.5f);
    struct Case {
        const char* label;
        Font font;
        bool icon;
    };
    const Case cases[] = {
        { "Continue", compact, false },
        { "Abort", compact, false },
        { "\u2191", compact, false }, // a glyph wider than what the padding leaves of 30 pixels
        { "Mark resolved (2 left)", bold, false },
        { "Use this one", body, true },
        { "Skip", bold, true },
        { "3f2a9c1e", mono, false },
    };
    const Image icon = Image::fromRgba({ 0x40, 0x40, 0x40, 0xff }, 1, 1);
    auto* button = add(std::make_unique<PushButton>(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto style = std::make_shared<PushButtonStyle>(0xffeeeeee, 0xff000000, 0xff888888, 1.0f, 6.0f, c.font, 10.0f);
        const float iconRoom = c.icon ? style->iconSize + style->iconSpacing : 0;
        const int content = int(std::ceil(textAdvance(c.label, c.font) + iconRoom));
        button->setStyle(style);
        button->setText(c.label);
        button->setIcon(c.icon ? icon : Image());
        for (int spare : { borderOnly, halfPadding, paddingLessOne }) {
            button->setGeometry(Rect::fromXYWH(10, 10, content + spare, 26));
            app.offscreen().processPending();
            EXPECT_EQ(vantor::testing::labelShortfall(native().picture(), *button), "") << spare << " spare";
        }
        if (std::string_view(c.label).size() < 5)
            continue; // too short to keep a letter beside the ellipsis
        button->setGeometry(Rect::fromXYWH(10, 10, content * 2 / 3 + borderOnly, 26));
        app.offscreen().processPending();
        EXPECT_NE(vantor::testing::labelShortfall(native().picture(), *button), "") << "narrower than its label";
        EXPECT_TRUE(vantor::testing::labelEndsInADot(native().picture(), *button)) << "the ellipsis";
    }
}
