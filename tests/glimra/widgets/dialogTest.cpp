/*
 * Runs dialogs and message boxes on an offscreen application and checks their results, placement,
 * wrapping and keyboard handling. A modal run blocks its caller, so a test that needs one first
 * posts a step and then calls exec() or showModal(); the nested loop runs that step, which presses
 * buttons or keys and looks at the dialog. The step has to end the run, by an answer, a close or a
 * quit, or the call would not return. Steps capture the test's locals by reference, which works
 * because those locals outlive the blocking call. Placement and wrapping tests mostly build boxes
 * without running them and compare their geometry and lines.
 */
#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"
#include "tests/support/dialogKeys.h"

#include "glimra/ui/dialog.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/messageText.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/select.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textPainter.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;
using vantor::testing::answerWithKey;
using vantor::testing::DialogKey;
using vantor::testing::dialogKeys;

namespace {

// Both helpers that take a step only queue it, so they are called before exec() or showModal(). A
// step posted after the blocking call would come too late to end it.
class DialogTest : public vantor::test::WidgetFixture {
protected:
    /** The newest window: the dialog a modal run just opened. */
    Window* newestWindow() const { return app.windows().back(); }
    /** Runs `step` from the dialog's nested loop, once it is up. */
    void whileRunning(std::function<void()> step) { app.post(std::move(step)); }
    /**
     * Runs `step` from the dialog's loop; a dialog it left up is closed with
     * −1 after a failure, so that a key the dialog ignored fails the test
     * rather than holding it in the loop.
     */
    void whileRunningThenClose(Dialog& dialog, std::function<void()> step)
    {
        // The step is moved into the posted closure, so it may be a temporary, but the dialog is
        // held by reference and must live until the run is over.
        whileRunning([this, &dialog, step = std::move(step)] {
            step();
            // Steps that answered the dialog leave nothing to do here. For the others −1 ends the
            // loop, and as no case expects −1, the caller's check of exec() fails as well.
            if (!dialog.answered()) {
                ADD_FAILURE() << "the dialog is still up";
                dialog.done(-1);
            }
        });
    }
    /** A key typed on the keyboard: it reaches the window that has the keyboard, the dialog once it shows. */
    void typeKey(Key key, KeyModifier modifiers = KeyModifier::None) { app.offscreen().pressKey(key, modifiers); }
};

/** A dialog of a text field, a select and the buttons Cancel and OK, its cancel and default buttons. */
class FormDialog : public Dialog {
public:
    explicit FormDialog(Window* parent)
        : Dialog(parent, { 100, 100, 500, 300 }, "Form", 0)
    {
        // The order of the addChild calls matters to the keyboard tests: Cancel comes before OK,
        // so Shift+Tab from OK lands on Cancel, and with no default button named the keyboard
        // starts on Cancel when the field and select are hidden.
        field = addChild(std::make_unique<TextField>(Rect { 20, 20, 380, 50 }, ""));
        choice = addChild(std::make_unique<Select>(Rect { 20, 70, 220, 100 }, "Pick one"));
        choice->addItem("one");
        choice->addItem("two");
        cancel = addChild(std::make_unique<PushButton>(Rect { 200, 250, 280, 280 }, "Cancel"));
        ok = addChild(std::make_unique<PushButton>(Rect { 300, 250, 380, 280 }, "OK"));
        // The count goes up before the rejection, so a test can tell a click on Cancel from a
        // rejection that bypassed the button; both make exec() return 0.
        cancel->clicked.connect([this](ButtonClickEvent&) {
            ++cancelClicks;
            reject();
        });
        ok->clicked.connect([this](ButtonClickEvent&) { accept(); });
        // These two calls tie Escape to Cancel and Return to OK. Tests undo either one by passing
        // nullptr.
        setCancelButton(cancel);
        setDefaultButton(ok);
    }

    // The pointers do not own their widgets: each was handed to the dialog as a unique_ptr, so
    // they are good only while the dialog lives.
    TextField* field;
    Select* choice;
    PushButton* cancel;
    PushButton* ok;
    int cancelClicks = 0;
};

} // namespace

TEST_F(DialogTest, ExecReturnsTheResultOverADisabledParent)
{
    EventLog log;
    // The recorder covers the parent's area from 0, 0 to 800, 600, so a press at 50, 50 that got
    // through to the parent's content would leave an entry in the log.
    auto* target = add(std::make_unique<RecordingWidget>("parent", log, Rect { 0, 0, 800, 600 }));
    (void)target;
    Dialog dialog(&window, { 100, 100, 400, 300 }, "Ask", 0);
    EXPECT_EQ(OffscreenApplication::windowOf(dialog).ownerWindow(), window.impl());

    std::vector<std::string> seen;
    // The handler notes the parent's state at the moment the signal fires. The expected "finished
    // 5 enabled" therefore fixes an order: the parent is enabled again before finished is emitted,
    // so a handler can already use it.
    dialog.finished.connect([&](int result) {
        seen.push_back("finished " + std::to_string(result) + (window.isEnabled() ? " enabled" : " disabled"));
    });
    whileRunning([&] {
        seen.push_back(std::string("running ") + (window.isEnabled() ? "enabled" : "disabled"));
        click({ 50, 50 }); // the parent ignores the press
        dialog.done(5);
    });
    EXPECT_EQ(dialog.exec(), 5);
    EXPECT_EQ(seen, (std::vector<std::string> { "running disabled", "finished 5 enabled" }));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(dialog.isVisible());

    click({ 50, 50 }); // enabled again
    // The log was still empty after the run, so both entries come from this one click, which also
    // shows that the earlier press was dropped and not held back for later.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(DialogTest, TheCloseButtonRejects)
{
    Dialog dialog(&window, { 100, 100, 400, 300 }, "Ask", 0);
    dialog.done(1); // outside a run: only stored, replaced by the run's result
    // The close request is the only thing that ends this run, so the 0 replaces the 1 stored
    // beforehand.
    whileRunning([&] { OffscreenApplication::windowOf(dialog).requestClose(); });
    EXPECT_EQ(dialog.exec(), 0);
}

// A quit is nobody's answer, not even "no": the caller that stores a refusal,
// or acts on one, asks whether the dialog was answered. As the application
// quits, a dialog asked for does not show at all: Ctrl+Q's quit stands until
// the main loop takes it (here none runs), a signal's for good.
TEST_F(DialogTest, ADialogAQuitEndsIsNotAnsweredAndOneAskedAsTheApplicationQuitsNeverShows)
{
    struct WatchedDialog : Dialog {
        using Dialog::Dialog;
        void setVisible(bool visible) override
        {
            // The flag stays set once the dialog has been shown. Asking isVisible() after exec()
            // would not do, since a finished dialog is hidden again.
            shown = shown || visible;
            Dialog::setVisible(visible);
        }
        bool shown = false;
    };
    const Rect place { 100, 100, 400, 300 };
    struct Case {
        const char* what;
        std::function<void(Dialog&)> end;
        bool answered;
    };
    // All four endings make exec() return 0, so only answered() tells a refusal from a quit. The
    // signal's quit is asked for on a second thread, and the join makes sure it has been requested
    // before the step returns. That case stands last because its quit is not taken back, and a
    // dialog run after it would not show.
    const Case cases[] = {
        { "a button", [](Dialog& dialog) { dialog.reject(); }, true },
        { "the close button", [](Dialog& dialog) { OffscreenApplication::windowOf(dialog).requestClose(); }, true },
        { "Ctrl+Q's quit", [this](Dialog&) { app.quit(); }, false },
        { "a signal's quit", [this](Dialog&) { std::thread([this] { app.quitUnattended(); }).join(); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatchedDialog dialog(&window, place, "Ask", 0);
        whileRunning([&] { c.end(dialog); });
        EXPECT_EQ(dialog.exec(), 0);
        EXPECT_TRUE(dialog.shown);
        EXPECT_EQ(dialog.answered(), c.answered);
        // After a real answer no quit is pending, so the second dialog would show and wait in its
        // loop with no step posted to end it.
        if (c.answered)
            continue;

        WatchedDialog later(&window, place, "Ask again", 0);
        // The stored 1 must not leak out: exec() still gives 0 and answered() stays false,
        // although the dialog was given a result before the run.
        later.done(1); // outside a run: no answer
        EXPECT_EQ(later.exec(), 0);
        EXPECT_FALSE(later.shown) << "shown as the application quits";
        EXPECT_FALSE(later.answered());
        EXPECT_TRUE(window.isEnabled());
        app.offscreen().forgetQuit(); // Ctrl+Q's: the next case's dialog runs
    }
}

TEST_F(DialogTest, ApplicationModalDialogsDisableEveryOtherWindow)
{
    Window other({ 900, 0, 200, 200 }, "other");
    // The dialog has no parent, yet both other windows are disabled while it runs, and the dialog
    // itself stays enabled so that it can be answered.
    Dialog dialog(nullptr, { 100, 100, 400, 300 }, "Ask", 1);
    whileRunning([&] {
        EXPECT_FALSE(window.isEnabled());
        EXPECT_FALSE(other.isEnabled());
        EXPECT_TRUE(dialog.isEnabled());
        dialog.accept();
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(other.isEnabled());
}

TEST_F(DialogTest, MessageBoxButtonsGiveTheirResults)
{
    // The button at index i has the label and result at index i. firstLeft follows from centring
    // 80-pixel buttons with 10-pixel gaps in a box 400 wide: two buttons take 170, leaving (400 −
    // 170) / 2 = 115; three take 260, leaving 70.
    struct Case {
        MessageBox::Buttons buttons;
        std::vector<std::string> labels;
        std::vector<int> results;
        int firstLeft;
    };
    const Case cases[] = {
        { MessageBox::Buttons::Ok, { "OK" }, { 1 }, 160 },
        { MessageBox::Buttons::OkCancel, { "OK", "Cancel" }, { 1, 0 }, 115 },
        { MessageBox::Buttons::YesNo, { "Yes", "No" }, { 1, 2 }, 115 },
        { MessageBox::Buttons::YesNoCancel, { "Yes", "No", "Cancel" }, { 1, 2, 0 }, 70 },
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            SCOPED_TRACE(c.labels[i]);
            // The step for button i is posted just before the showModal() call it belongs to, so
            // each box gets exactly one step, and that step's click ends it.
            whileRunning([&, i] {
                // showModal() makes the box itself and returns only its result, so the step finds
                // it as the newest window. The cast is unchecked and relies on no other window
                // having been opened since.
                auto* box = static_cast<MessageBox*>(newestWindow());
                ASSERT_EQ(box->buttons().size(), c.labels.size());
                PushButton* button = box->buttons()[i];
                EXPECT_EQ(button->text(), c.labels[i]);
                // Buttons stand 90 apart, 80 of width and 10 of gap. The third of Yes, No and
                // Cancel starts at 70 + 180 = 250 and ends at 330, which leaves the same 70 on the
                // right.
                EXPECT_EQ(button->geometry(), Rect::fromXYWH(c.firstLeft + 90 * int(i), 130, 80, 30));
                const Point centre = button->geometry().topLeft() + Point { 40, 15 };
                OffscreenApplication::windowOf(*box).pressMouse(centre);
                OffscreenApplication::windowOf(*box).releaseMouse(centre);
            });
            EXPECT_EQ(MessageBox::showModal(&window, "Question", "Go on?", c.buttons), c.results[i]);
        }
    }
    // Yes gives 1 and No gives 2, so the 0 can only stand for the closed box, and a caller can
    // tell it from a No.
    whileRunning([&] { OffscreenApplication::windowOf(*newestWindow()).requestClose(); });
    EXPECT_EQ(MessageBox::showModal(&window, "Question", "Go on?", MessageBox::Buttons::YesNo), 0);
}

TEST_F(DialogTest, MessageBoxesAreCentredOnTheirParent)
{
    struct Case {
        Rect parent;
        Rect box;
    };
    // The box is 400 by 180, and odd remainders lose their half: (1001 − 400) / 2 = 300.5 becomes
    // 300 and (601 − 180) / 2 = 210.5 becomes 210. For the smaller parent the offsets are
    // negative: 50 − 50 = 0 and 60 − 40 = 20.
    const Case cases[] = {
        { { 0, 0, 1001, 601 }, { 300, 210, 700, 390 } },
        { { 50, 60, 350, 160 }, { 0, 20, 400, 200 } }, // a smaller parent: the box starts left of and above it
    };
    for (const auto& c : cases) {
        Window parent(c.parent, "parent");
        MessageBox box(&parent, "t", "m", MessageBox::Buttons::Ok);
        EXPECT_EQ(box.geometry(), c.box);
    }
    MessageBox orphan(nullptr, "t", "m", MessageBox::Buttons::Ok);
    EXPECT_EQ(orphan.geometry(), (Rect { 100, 100, 500, 280 }));
}

TEST_F(DialogTest, DialogsAreCentredOnTheirOwnerOnTheScreenAndStayOnItsDisplay)
{
    // A 1440 x 900 display with a second one, 1920 x 1080, to its right.
    app.offscreen().setDisplays({ { 0, 0, 1440, 900 }, { 1440, 0, 3360, 1080 } });
    struct Case {
        const char* what;
        Rect owner;
        Size size;
        Rect dialog;
    };
    // The dialog is centred first and then pushed onto the display. In the first case 180 + (1080
    // − 560) / 2 = 440 and 112 + (675 − 500) / 2 = 199. In the second the offset −12.5 is cut to
    // −12, giving a top of 100, not 99. In the third the centred top is 650 and the bottom 950, so
    // it moves up by 50. In the last the centred span 940 to 1500 crosses 1440 and moves left by
    // 60.
    const Case cases[] = {
        { "centred on the owner's place on the screen", { 180, 112, 1260, 787 }, { 560, 500 }, { 440, 199, 1000, 699 } },
        { "the first-run dialog on the default window", { 180, 112, 1260, 787 }, { 560, 700 }, { 440, 100, 1000, 800 } },
        { "moved up from the display's bottom", { 200, 700, 600, 900 }, { 400, 300 }, { 200, 600, 600, 900 } },
        { "moved right from a window partly off the left", { -900, 100, 180, 775 }, { 560, 300 }, { 0, 287, 560, 587 } },
        { "cut to a display shorter than itself", { 180, 112, 1260, 787 }, { 560, 1000 }, { 440, 0, 1000, 900 } },
        { "on the display that holds the owner's centre", { 1500, 60, 2580, 735 }, { 400, 200 }, { 1840, 297, 2240, 497 } },
        { "kept off the neighbour display", { 1000, 100, 1440, 500 }, { 560, 300 }, { 880, 150, 1440, 450 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The owner starts somewhere else and is then moved, so the expected places hold only if
        // centring reads its present geometry, not the one it was made with.
        Window owner({ 0, 0, 300, 200 }, "owner");
        owner.setGeometry(c.owner); // the window manager's move, reported back
        EXPECT_EQ(owner.geometry(), c.owner);
        EXPECT_EQ(Dialog::centredOn(&owner, c.size), c.dialog);
    }
    Window owner({ 180, 112, 1260, 787 }, "owner");
    MessageBox box(&owner, "t", "m", MessageBox::Buttons::Ok);
    // The message box's own constructor must agree with centredOn(): 180 + (1080 − 400) / 2 = 520
    // and 112 + (675 − 180) / 2 = 359.
    EXPECT_EQ(box.geometry(), (Rect { 520, 359, 920, 539 }));
    EXPECT_EQ(Dialog::centredOn(nullptr, { 400, 200 }), (Rect { 520, 350, 920, 550 })) << "no owner: the primary display";
}

TEST_F(DialogTest, AMessageTallerThanTheBoxGrowsItToTheDisplayThenScrolls)
{
    app.offscreen().setPrimaryScreenSize({ 1440, 900 });
    Window owner({ 180, 112, 1260, 787 }, "owner");
    // The question comes last and has no line break after it, so it is the line that would be lost
    // first if a long text were cut off. linesOf(2) gives three lines.
    const auto linesOf = [](int count) {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "Line " + std::to_string(i) + "\n";
        return text + "Would you like to go on?";
    };
    // Whatever height the box takes, the buttons keep 20 pixels below them, so they must move down
    // as it grows.
    const auto buttonsAtTheBottom = [](const MessageBox& box) {
        for (const PushButton* button : box.buttons())
            EXPECT_EQ(button->geometry().bottom, box.height() - 20);
    };

    MessageBox fits(&owner, "t", linesOf(2), MessageBox::Buttons::YesNo);
    EXPECT_EQ(fits.height(), MessageBox::boxHeight);
    buttonsAtTheBottom(fits);

    MessageBox grown(&owner, "t", linesOf(12), MessageBox::Buttons::YesNo);
    EXPECT_GT(grown.height(), MessageBox::boxHeight);
    EXPECT_EQ(grown.textScrollView(), nullptr);
    // The text's position is taken in window coordinates, so that its bottom can be compared with
    // the top of the buttons.
    const Rect text = Rect::fromPointSize(grown.messageText()->windowPosition(), grown.messageText()->size());
    EXPECT_EQ(grown.messageText()->lines().back(), "Would you like to go on?");
    EXPECT_LE(text.bottom + 20, grown.buttons().front()->geometry().top) << "the question shows above the buttons";
    EXPECT_EQ(grown.geometry().top, 112 + (675 - grown.height()) / 2) << "still centred on its owner";
    buttonsAtTheBottom(grown);

    MessageBox scrolled(&owner, "t", linesOf(200), MessageBox::Buttons::YesNo);
    EXPECT_EQ(scrolled.geometry().top, 0);
    EXPECT_EQ(scrolled.geometry().bottom, 900) << "as tall as the display";
    ASSERT_NE(scrolled.textScrollView(), nullptr);
    // A range above zero means that part of the text is out of view but can be scrolled to, while
    // the buttons stay in place below the scroll view.
    EXPECT_GT(scrolled.textScrollView()->maxScrollY(), 0);
    EXPECT_LE(scrolled.textScrollView()->geometry().bottom + 20, scrolled.buttons().front()->geometry().top);
    buttonsAtTheBottom(scrolled);
}

// A box whose message changes while it shows (what it tells came true
// meanwhile) takes the new words as though made for them, where it stands.
TEST_F(DialogTest, AMessageSetWhileTheBoxShowsIsWrappedAgainAndTheBoxFitsIt)
{
    app.offscreen().setPrimaryScreenSize({ 1440, 900 });
    Window owner({ 180, 112, 1260, 787 }, "owner");
    // The repeated sentence has no line breaks, so every line beyond the first must come from
    // wrapping.
    std::string longer;
    for (int i = 0; i < 12; ++i)
        longer += "A change to the settings waits for the database held by another program. ";
    MessageBox box(&owner, "t", "Short.", MessageBox::Buttons::Ok);
    const Rect first = box.geometry();
    const auto buttonAtTheBottom = [&](int height) {
        EXPECT_EQ(box.buttons().front()->geometry().bottom, height - 20);
    };

    box.setText(longer);
    EXPECT_EQ(box.text(), longer);
    // A new box made with the same text serves as the model: setText() has to wrap exactly as the
    // constructor does.
    EXPECT_EQ(box.messageText()->lines(), MessageBox(&owner, "t", longer, MessageBox::Buttons::Ok).messageText()->lines());
    EXPECT_GT(box.messageText()->lines().size(), 8u) << "wrapped to the box's width";
    EXPECT_GT(box.height(), MessageBox::boxHeight);
    // The box grows downwards only. Its top left corner and width stay, so it is not centred on
    // the owner a second time.
    EXPECT_EQ(box.geometry().topLeft(), first.topLeft());
    EXPECT_EQ(box.width(), MessageBox::boxWidth);
    buttonAtTheBottom(box.height());
    const Rect text = Rect::fromPointSize(box.messageText()->windowPosition(), box.messageText()->size());
    EXPECT_LE(text.bottom + 20, box.buttons().front()->geometry().top);

    box.setText("Short again.");
    // Going back to a short message restores the whole first rectangle, so the box shrinks as well
    // as grows and keeps no height from the longer text.
    EXPECT_EQ(box.geometry(), first);
    EXPECT_EQ(box.messageText()->lines(), (std::vector<std::string> { "Short again." }));
    buttonAtTheBottom(MessageBox::boxHeight);
}

TEST_F(DialogTest, LongWordsAndPathsBreakWhereTheyMust)
{
    // Besides returning the lines, this checks each one against the width left for text: 340 is
    // the box's 400 less 30 on either side.
    const auto linesOf = [&](const std::string& text) {
        MessageBox box(&window, "t", text, MessageBox::Buttons::Ok);
        const auto lines = box.messageText()->lines();
        for (const std::string& line : lines)
            EXPECT_LE(textAdvance(line, Font("", 400, 0, 14)), 340.0f) << line;
        return lines;
    };
    // The lines are joined with nothing between them, so a comparison with the source text notices
    // both a lost character and one added at a break, such as a hyphen.
    const auto joined = [](const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines)
            all += line;
        return all;
    };

    const std::string word(60, 'W');
    const auto wordLines = linesOf(word);
    EXPECT_GT(wordLines.size(), 1u);
    EXPECT_EQ(joined(wordLines), word) << "a word wider than the box breaks between its characters";

    const std::string path = "/home/someone/projects/with/a/rather/deep/tree/of/folders/that/goes/on/and/on/repository";
    const auto pathLines = linesOf("The repository at \"" + path + "\" could not be opened.");
    EXPECT_NE(joined(pathLines).find(path), std::string::npos) << "nothing of the path is lost";
    // Only neighbouring lines that both hold a slash are checked, as a break between plain words
    // falls at a space instead. Writing i + 1 < size() keeps the unsigned arithmetic from wrapping
    // round when there are no lines.
    for (std::size_t i = 0; i + 1 < pathLines.size(); ++i) {
        if (pathLines[i].find('/') != std::string::npos && pathLines[i + 1].find('/') != std::string::npos) {
            EXPECT_TRUE(pathLines[i].ends_with("/")) << "a path breaks after a folder: " << pathLines[i];
        }
    }

    // Each tab becomes four spaces, while the \x01 and the carriage return vanish. The final line
    // break still opens a line, hence the empty string at the end.
    EXPECT_EQ(linesOf("error: files would be overwritten:\n\ta.txt\n\tb\x01.txt\r\n"),
        (std::vector<std::string> { "error: files would be overwritten:", "    a.txt", "    b.txt", "" }))
        << "tabs expand, no control character is left to draw as a box";
}

TEST_F(DialogTest, MessagesWrapAtSpacesAndDropCarriageReturns)
{
    // Black text on the light dialog style; count the text lines by their ink.
    const auto inkRows = [&](const std::string& text) {
        std::vector<int> rows;
        whileRunning([&] {
            auto* box = static_cast<MessageBox*>(newestWindow());
            // The box is repainted before its picture is read: update() asks for the painting and
            // processPending() carries it out, so the pixels show the finished text.
            box->update();
            app.offscreen().processPending();
            const auto picture = OffscreenApplication::windowOf(*box).picture();
            bool inLine = false;
            // The scan stops at row 125 because the buttons start at 130, and their labels would
            // otherwise count as ink. Columns 30 to 369 are the text's own width.
            for (int y = 0; y < 125; ++y) {
                bool ink = false;
                for (int x = 30; x < 370 && !ink; ++x)
                    ink = picture.pixel(x, y) == 0xff000000u || (picture.pixel(x, y) & 0xff) < 0x60;
                if (ink && !inLine)
                    rows.push_back(y);
                // A row is recorded only where ink begins after a clear row, so a run of inked
                // rows counts as one line of text. Ink in rows 30 to 40 and 50 to 60 would give
                // the two entries 30 and 50.
                inLine = ink;
            }
            box->done(0);
        });
        MessageBox::showModal(&window, "t", text, MessageBox::Buttons::Ok);
        return rows;
    };
    EXPECT_EQ(inkRows("one\r\ntwo\r\n").size(), 2u);
    EXPECT_EQ(inkRows("word").size(), 1u);
    const std::string longLine = "a sentence long enough to need a second line in a box that is four hundred wide";
    EXPECT_EQ(inkRows(longLine).size(), 2u);
    EXPECT_GT(inkRows(std::string(60, 'W')).size(), 1u); // a word wider than the box breaks
}

// Every message box answers the keyboard: Return (the keypad's Enter too)
// as OK or Yes, Escape as Cancel or, without one, as its close button; a box
// that only tells closes on both. The keyboard starts on the default button
// where a window manager gives the box the keyboard; Tab moves it on, and
// Return then answers as the button it is on.
TEST_F(DialogTest, MessageBoxesAnswerReturnAsTheirFirstButtonAndEscapeAsTheirCloseButton)
{
    struct Case {
        MessageBox::Buttons buttons;
        int afterTab; // what Return gives on the second button
    };
    const Case cases[] = {
        { MessageBox::Buttons::Ok, 1 }, // Tab wraps round to OK
        { MessageBox::Buttons::OkCancel, 0 },
        { MessageBox::Buttons::YesNo, 2 },
        { MessageBox::Buttons::YesNoCancel, 2 },
    };
    // With none, no widget has been given the focus, so the box itself must answer the key. With
    // givenByTheDesktop the first button has it, and with movedByTab the one after it, or the same
    // one in a box with a single button.
    enum class Focus { none, givenByTheDesktop, movedByTab };
    // Each combination gets a box of its own, since one key ends the run and a moved focus must
    // not carry over to the next key.
    const auto answer = [&](MessageBox::Buttons buttons, Focus focus, const DialogKey& key) {
        MessageBox box(&window, "Question", "Go on?", buttons);
        whileRunning([&] {
            EXPECT_EQ(app.offscreen().inputFocus(), &OffscreenApplication::windowOf(box));
            if (focus != Focus::none) {
                OffscreenApplication::windowOf(box).gainFocus();
                EXPECT_EQ(box.focusWidget(), box.buttons().front()) << "the keyboard starts on the default button";
            }
            // Tab comes after gainFocus(), so it moves from the first button to the second.
            // Without that start there would be no known button to move on from.
            if (focus == Focus::movedByTab)
                typeKey(Key::Tab);
            answerWithKey(app.offscreen(), box, key);
        });
        const int result = box.exec();
        EXPECT_TRUE(box.answered());
        return result;
    };
    for (const Case& c : cases) {
        for (Focus focus : { Focus::none, Focus::givenByTheDesktop, Focus::movedByTab }) {
            SCOPED_TRACE(::testing::Message() << "buttons " << int(c.buttons) << ", focus " << int(focus));
            for (const DialogKey& key : dialogKeys) {
                SCOPED_TRACE(key.what);
                // Focus changes only what a confirming key gives. With Yes and No after a Tab,
                // Return gives 2, while Escape gives 0 wherever the focus is.
                const int confirmed = focus == Focus::movedByTab ? c.afterTab : 1;
                EXPECT_EQ(answer(c.buttons, focus, key), key.confirms ? confirmed : 0);
            }
        }
    }
}

// The keys a dialog answers are those its focus widget leaves: a text field
// leaves Return and Escape, an open dropdown takes them for itself, a focused
// push button takes Return as its own click. A default button that is
// disabled or hidden is not clicked, and a chord is no answer.
TEST_F(DialogTest, ADialogAnswersTheReturnAndEscapeItsFocusWidgetLeaves)
{
    // stillUp is the state expected right after the step, so a key that closes the dialog too
    // early is reported at that step and not only by the final result.
    struct Step {
        const char* what;
        std::function<void(FormDialog&)> act;
        bool stillUp;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int result;
        int cancelClicks;
    };
    const auto clickOn = [](Widget& widget) {
        const Point centre = widget.windowPosition() + Point { widget.width() / 2, widget.height() / 2 };
        auto& native = OffscreenApplication::windowOf(*widget.window());
        native.pressMouse(centre);
        native.releaseMouse(centre);
    };
    // Builds a step that presses one key. The key and modifiers are copied because the step runs
    // long after this call has returned. It ignores the dialog it is given, as the key goes to
    // whichever window has the keyboard.
    const auto key = [this](Key k, KeyModifier m = KeyModifier::None) {
        return [this, k, m](FormDialog&) { typeKey(k, m); };
    };
    const auto typed = [this](FormDialog& d) {
        d.field->setFocus(true);
        app.offscreen().pressKey(Key::Character, KeyModifier::None, "a");
    };
    const auto openChoice = [&](FormDialog& d) {
        clickOn(*d.choice);
        EXPECT_TRUE(d.choice->isOpen());
    };
    // The last two values of a case are the result and the number of clicks on Cancel. Escape
    // through the cancel button gives 0 and 1; with no cancel button named it gives 0 and 0, a
    // rejection without a click. In the long dropdown case, Down moves from no choice to "one",
    // Return picks it, the second Return opens the list again, the first Escape closes that list
    // and the second ends the dialog.
    const Case cases[] = {
        { "Return in a text field", { { "type", typed, true }, { "Return", key(Key::Return), false } }, 1, 0 },
        { "Escape in a text field", { { "type", typed, true }, { "Escape", key(Key::Escape), false } }, 0, 1 },
        { "Escape closes an open dropdown first",
            { { "open", openChoice, true }, { "Escape", key(Key::Escape), true }, { "Escape again", key(Key::Escape), false } },
            0, 1 },
        { "Return picks in an open dropdown first, and opens the focused select again",
            { { "open", openChoice, true }, { "Down", key(Key::Down), true }, { "Return", key(Key::Return), true },
                { "picked", [](FormDialog& d) { EXPECT_EQ(d.choice->selectedText(), "one"); }, true },
                { "Return again", key(Key::Return), true }, { "opened", [](FormDialog& d) { EXPECT_TRUE(d.choice->isOpen()); }, true },
                { "Escape", key(Key::Escape), true }, { "Escape again", key(Key::Escape), false } },
            0, 1 },
        { "Tab to Cancel, and Return clicks Cancel",
            { { "focus OK", [](FormDialog& d) { d.ok->setFocus(true); }, true }, { "Shift+Tab", key(Key::Tab, KeyModifier::Shift), true },
                { "Return", key(Key::Return), false } },
            0, 1 },
        { "a chord is no answer",
            { { "Control+Return", key(Key::Return, KeyModifier::Control), true }, { "Alt+Escape", key(Key::Escape, KeyModifier::Alt), true },
                { "Shift+Return", key(Key::Return, KeyModifier::Shift | KeyModifier::CapsLock), false } },
            1, 0 },
        { "a disabled default button is not clicked",
            { { "disable OK", [](FormDialog& d) { d.ok->setEnabled(false); }, true }, { "Return", key(Key::Return), true },
                { "Escape", key(Key::Escape), false } },
            0, 1 },
        { "a hidden default button is not clicked",
            { { "hide OK", [](FormDialog& d) { d.ok->setVisible(false); }, true }, { "Return", key(Key::Return), true },
                { "Escape", key(Key::Escape), false } },
            0, 1 },
        { "without a cancel button, Escape rejects as the close button does",
            { { "name none", [](FormDialog& d) { d.setCancelButton(nullptr); }, true }, { "Escape", key(Key::Escape), false } },
            0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormDialog dialog(&window);
        // A key wrongly ignored at the last step would leave the dialog running, so this uses the
        // helper that closes it and reports the failure.
        whileRunningThenClose(dialog, [&] {
            for (const Step& step : c.steps) {
                SCOPED_TRACE(step.what);
                step.act(dialog);
                EXPECT_EQ(!dialog.answered(), step.stillUp);
            }
        });
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(dialog.cancelClicks, c.cancelClicks);
    }
}

// Where the keyboard starts as the desktop gives a dialog the keyboard:
// in a field to type into; else on the default button, which Return clicks;
// on none while that hides, so that Return clicks no button by chance.
TEST_F(DialogTest, TheKeyboardStartsInTheFirstFieldOrOnTheDefaultButton)
{
    // prepare changes the form before it runs, because the starting widget is chosen when the
    // desktop gives the keyboard. focused looks up the expected widget afterwards, as each case
    // has a dialog of its own.
    struct Case {
        const char* what;
        std::function<void(FormDialog&)> prepare;
        std::function<Widget*(FormDialog&)> focused;
    };
    const Case cases[] = {
        { "a field first", [](FormDialog&) {}, [](FormDialog& d) -> Widget* { return d.field; } },
        { "buttons first",
            [](FormDialog& d) {
                d.field->setVisible(false);
                d.choice->setVisible(false);
            },
            [](FormDialog& d) -> Widget* { return d.ok; } },
        { "buttons first, the default hidden",
            [](FormDialog& d) {
                d.field->setVisible(false);
                d.choice->setVisible(false);
                // Cancel is still visible here, yet no widget is to get the focus: a Return would
                // otherwise click Cancel, which the user did not choose.
                d.ok->setVisible(false);
            },
            [](FormDialog&) -> Widget* { return nullptr; } },
        { "no default named",
            [](FormDialog& d) {
                d.field->setVisible(false);
                d.choice->setVisible(false);
                // With no default named, the keyboard goes to the first button added, which is
                // Cancel.
                d.setDefaultButton(nullptr);
            },
            [](FormDialog& d) -> Widget* { return d.cancel; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormDialog dialog(&window);
        c.prepare(dialog);
        whileRunning([&] {
            OffscreenApplication::windowOf(dialog).gainFocus();
            EXPECT_EQ(dialog.focusWidget(), c.focused(dialog));
            // The result does not matter in this test; the call only ends the run so that exec()
            // returns.
            dialog.done(0);
        });
        dialog.exec();
    }
}
