#include "glimra/ui/checkBox.h"
#include "glimra/ui/checkBoxStyle.h"
#include "glimra/ui/flexLayout.h"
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
        // As the user's input: a drag a step starts takes the steps after it in its loop.
        for (Step step : c.steps)
            app.offscreen().queueInput([this, step] { run(step); });
        while (app.offscreen().deliverNextInput()) {
        }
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

constexpr std::string_view ellipsis = "\u2026";

// With the system's Hebrew and Arabic fonts beside the shipped ones.
class ScriptButtons : private vantor::test::SystemScriptFonts, public ControlFixture { };

bool endsWithEllipsis(const PushButton& button)
{
    const std::string shown = button.style()->shownLabel(button.look()).text;
    return shown.find(ellipsis) != std::string::npos && shown != button.text();
}

} // namespace

// A button measures its label in the font, size and weight its style paints
// it in (a primary button's bold among them): at that width, and wider, it
// shows the label whole with the padding either side. Narrower, its label
// ends in "…" inside the padding, in every script, down to its least width,
// where "…" alone shows.
TEST_F(ScriptButtons, AButtonShowsItsLabelWholeAtItsMeasuredWidthAndCutsItInsideItsPadding)
{
    const Font body("Inter", 400, 0, 13), compact("Inter", 500, 0, 11), bold("Inter", 700, 0, 11);
    const Font mono("JetBrainsMono", 400, 0, 11.5f);
    struct Case {
        std::string label;
        Font font;
        bool icon;
        bool rightToLeftEnd; // the cut lands in right-to-left text: its "…" stands at the left of that text
    };
    const Case cases[] = {
        { "Continue", compact, false, false },
        { "\u2191", compact, false, false },
        { "Mark resolved (2 left)", Font("Inter", 700, 0, 12), false, false },
        { "Commit to feature/a-rather-long-branch-name-for-the-release", bold, false, false },
        { "Use this one", body, true, false },
        { "3f2a9c1e4d5b6a7f", mono, false, false },
        // Hebrew and Arabic names isolated in an English sentence, as the commit button names a branch; Arabic letters join.
        // Each name begins with a letter whose right edge is a stroke from top to bottom (tav, alef): a dot never ends the ink.
        { "Commit to \u2068תיקון-הגרסה-החדשה-לשחרור-הבא\u2069", bold, false, true },
        { "Commit to \u2068الإصلاح-الطويل-للفرع-الجديد\u2069", bold, false, true },
    };
    const Image icon = Image::fromRgba({ 0x40, 0x40, 0x40, 0xff }, 1, 1);
    auto* button = add(std::make_unique<PushButton>(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        button->setStyle(std::make_shared<PushButtonStyle>(0xffeeeeee, 0xff000000, 0xff888888, 1.0f, 6.0f, c.font, 10.0f));
        button->setText(c.label);
        button->setIcon(c.icon ? icon : Image());
        const int measured = button->widthForLabel();
        for (int width : { measured, measured + 7 }) {
            button->setGeometry(Rect::fromXYWH(10, 10, width, 26));
            app.offscreen().processPending();
            EXPECT_EQ(vantor::testing::labelShortfall(native().picture(), *button), "") << width << " wide";
            EXPECT_EQ(vantor::testing::contentInPadding(native().picture(), *button), "");
        }
        const int least = button->minimumSize().width;
        for (int width : { measured - 1, (measured + least) / 2, least }) {
            if (width < least)
                continue;
            SCOPED_TRACE(std::to_string(width) + " wide");
            button->setGeometry(Rect::fromXYWH(10, 10, width, 26));
            app.offscreen().processPending();
            EXPECT_TRUE(endsWithEllipsis(*button));
            EXPECT_EQ(vantor::testing::contentInPadding(native().picture(), *button), "");
            if (c.rightToLeftEnd || width == least)
                continue;
            EXPECT_TRUE(vantor::testing::labelEndsInADot(native().picture(), *button)) << "the ellipsis ends it";
        }
        if (c.rightToLeftEnd) {
            // The beginning of the name stays at its right, where it reads from; the cut end is at its left.
            button->setGeometry(Rect::fromXYWH(10, 10, (measured + least) / 2, 26));
            app.offscreen().processPending();
            EXPECT_FALSE(vantor::testing::labelEndsInADot(native().picture(), *button));
        }
        button->setGeometry(Rect::fromXYWH(10, 10, least, 26));
        EXPECT_EQ(button->style()->shownLabel(button->look()).text, std::string(ellipsis)) << "at its least width";
    }
}

// A button whose row is narrower than its label shrinks into the row, to its
// least width, and its label ends in "…" inside its padding.
TEST_F(ControlFixture, AButtonInARowNarrowerThanItsLabelShrinksAndCutsItsLabelInsideItsPadding)
{
    constexpr int gap = 8;
    auto* row = add(std::make_unique<Widget>());
    auto layout = std::make_unique<FlexLayout>();
    layout->setDirection(FlexDirection::Row);
    layout->setAlignItems(AlignItems::Center);
    layout->setGap(gap);
    layout->addWidget(std::make_unique<Widget>(), { .grow = 1, .shrink = 1 }); // a spacer, as rows right-align buttons
    auto commit = std::make_unique<PushButton>("Commit to release/2026-12-the-winter-maintenance-branch",
        std::make_shared<PushButtonStyle>(0xff2f6fde, 0xffffffff, 0, 0.0f, 6.0f, Font("Inter", 700, 0, 11), 10.0f));
    commit->setPreferredSize({ commit->widthForLabel(), 26 });
    PushButton* button = layout->addWidget(std::move(commit), { .grow = 0, .shrink = 1 });
    row->setLayout(std::move(layout));
    const int measured = button->widthForLabel();
    const int least = button->minimumSize().width;
    ASSERT_GT(measured, 200);

    struct Case {
        const char* name;
        int rowWidth;
        int expectedWidth;
    };
    const Case cases[] = {
        { "wide enough", measured + gap + 40, measured },
        { "narrower than the label", 200, 200 - gap },
        { "as narrow as the least width", least + gap, least },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row->setGeometry(Rect::fromXYWH(0, 10, c.rowWidth, 40));
        app.offscreen().processPending();
        EXPECT_EQ(button->width(), c.expectedWidth);
        const bool whole = c.expectedWidth >= measured;
        EXPECT_EQ(endsWithEllipsis(*button), !whole);
        EXPECT_EQ(vantor::testing::contentInPadding(native().picture(), *button), "");
        if (whole) {
            EXPECT_EQ(vantor::testing::labelShortfall(native().picture(), *button), "");
        } else if (c.expectedWidth > least) {
            EXPECT_TRUE(vantor::testing::labelEndsInADot(native().picture(), *button));
        }
    }
    // Narrower still, the row cuts the button: it keeps its least width, which shows "…".
    row->setGeometry(Rect::fromXYWH(0, 10, least - 5, 40));
    app.offscreen().processPending();
    EXPECT_EQ(button->width(), least);
    EXPECT_EQ(button->style()->shownLabel(button->look()).text, "\u2026");
}
