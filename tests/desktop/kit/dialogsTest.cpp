/*
 * Drives the dialogs and the rename popup through an offscreen window system, as a user would with
 * mouse and keyboard, and checks their layout, their answers and what they hand back. exec()
 * blocks in a nested loop, so a test first posts its clicks and keys with whileRunning and then
 * calls exec(), which returns 1 when the dialog was confirmed and 0 when it was cancelled or
 * closed. Values such as a message, options or credentials are read from the dialog after that.
 * Tests that only look at the layout or take a picture do without exec().
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/aboutDialog.h"
#include "desktop/kit/branchRenamePopup.h"
#include "desktop/kit/cherryPickDialog.h"
#include "desktop/kit/credentialDialog.h"
#include "desktop/kit/deleteBranchDialog.h"
#include "desktop/kit/deleteMultipleRefsDialog.h"
#include "desktop/kit/deleteTagDialog.h"
#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/iconWidget.h"
#include "desktop/kit/mergeBranchDialog.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/stashDialog.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/settings/passphraseDialog.h"
#include "glimra/common/logging.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"
#include "tests/support/dialogKeys.h"
#include "tests/support/widgetSearch.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <sstream>

using namespace vantor::desktop;
using vantor::test::hex;
using vantor::testing::answerWithKey;
using vantor::testing::DialogKey;
using vantor::testing::dialogKeys;
using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;

namespace {

using vantor::testing::findWidget;

// Matches the whole label exactly and gives null when no button has it, so a changed caption shows
// up as a failed lookup.
PushButton* buttonOf(Widget& root, const std::string& text)
{
    return findWidget<PushButton>(root, [&](PushButton& b) { return b.text() == text; });
}

// Matches the whole text exactly. A sentence that was wrapped holds line feeds and is not found
// this way; the tests with long names use wrappedLabel instead.
Label* labelOf(Widget& root, const std::string& text)
{
    return findWidget<Label>(root, [&](Label& l) { return l.text() == text; });
}

// In window coordinates, which is what the offscreen window's mouse calls take, however deeply the
// widget is nested.
Point centreOf(const Widget& widget)
{
    return widget.windowPosition() + Point { widget.width() / 2, widget.height() / 2 };
}

// The helpers act on the dialog's own offscreen window, not on the fixture's. A step given to
// whileRunning has to end the dialog, by a button, a key or the close box, or exec() would not
// return. Steps capture by reference, which holds because exec() runs them before the captured
// locals go out of scope.
class DialogsTest : public vantor::test::KitFixture {
protected:
    /** Runs `step` from the dialog's nested loop, once it is up. */
    void whileRunning(std::function<void()> step) { app.post(std::move(step)); }
    // Presses and releases at the widget's centre through the window, not by calling the widget,
    // so a disabled widget gets the click as it would from a real mouse and can ignore it.
    static void clickIn(Dialog& dialog, const Widget& widget)
    {
        auto& native = OffscreenApplication::windowOf(dialog);
        native.pressMouse(centreOf(widget));
        native.releaseMouse(centreOf(widget));
    }
    // ASSERT_NE returns from this helper only, not from the step that called it.
    static void clickButton(Dialog& dialog, const std::string& text)
    {
        PushButton* button = buttonOf(dialog, text);
        ASSERT_NE(button, nullptr) << text;
        clickIn(dialog, *button);
    }
    // One key press for each element. The elements are strings, not chars, so that a letter of
    // several UTF-8 bytes arrives as one key.
    static void typeIn(Dialog& dialog, const std::vector<std::string>& characters)
    {
        for (const auto& c : characters)
            OffscreenApplication::windowOf(dialog).pressKey(Key::Character, KeyModifier::None, c);
    }
    static void pressKey(Dialog& dialog, Key key, KeyModifier modifiers = KeyModifier::None, const std::string& text = {})
    {
        OffscreenApplication::windowOf(dialog).pressKey(key, modifiers, text);
    }
    // Asks the window to close as its title bar's close box would; the tests expect exec() to
    // return 0 for it.
    static void closeBox(Dialog& dialog) { OffscreenApplication::windowOf(dialog).requestClose(); }
};

} // namespace

TEST_F(DialogsTest, DialogsAreCentredOnTheirParentWithTheirFixedSizes)
{
    // The parent is 1000 by 700 with its centre at (600, 400). The About box, 360 by 260,
    // therefore starts at 600 - 180 = 420 and 400 - 130 = 270. The other rectangles follow from
    // their sizes in the same way.
    Window parent({ 100, 50, 1100, 750 }, "parent");
    // Holds a function rather than a dialog, so that each dialog is built inside the loop and is
    // gone before the next one.
    struct Case {
        std::function<std::unique_ptr<Dialog>()> make;
        Rect expected;
        std::string title;
    };
    const Case cases[] = {
        { [&] { return std::make_unique<AboutDialog>(&parent, ""); }, { 420, 270, 780, 530 }, "About Vantor" },
        { [&] { return std::make_unique<StashDialog>(&parent); }, { 400, 302, 800, 498 }, "Stash Changes" },
        { [&] { return std::make_unique<DeleteTagDialog>(&parent, "v1"); }, { 400, 320, 800, 480 }, "Delete Tag" },
        { [&] { return std::make_unique<DeleteBranchDialog>(&parent, "b", true, ""); }, { 400, 292, 800, 508 },
            "Delete Branch" },
        { [&] { return std::make_unique<MergeBranchDialog>(&parent, "a", "b"); }, { 390, 245, 810, 555 },
            "Merge Branch" },
        { [&] { return std::make_unique<CredentialDialog>(&parent, "x"); }, { 400, 274, 800, 526 },
            "Authentication Required" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto dialog = c.make();
        EXPECT_EQ(dialog->geometry(), c.expected);
        EXPECT_EQ(dialog->title(), c.title);
        EXPECT_FALSE(dialog->isResizable());
    }
}

TEST_F(DialogsTest, StashReturnsTheMessageAsTyped)
{
    struct Case {
        std::vector<std::string> typed;
        std::string message;
    };
    // The second case has spaces at both ends, which must come back: the message is not trimmed.
    // The first shows that an empty message can be confirmed too.
    const Case cases[] = { { {}, "" }, { { " ", "w", "i", "p", " " }, " wip " } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        StashDialog dialog(&window);
        whileRunning([&] {
            clickIn(dialog, *dialog.messageField());
            typeIn(dialog, c.typed);
            clickButton(dialog, "Stash Changes");
        });
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_EQ(dialog.message(), c.message);
    }
    // Closing the window counts as cancelling.
    StashDialog closed(&window);
    whileRunning([&] { closeBox(closed); });
    EXPECT_EQ(closed.exec(), 0);
}

// Every dialog answers the keyboard as its buttons do: Return (the keypad's
// Enter too, which comes as Return, with Num Lock's bit when it is on) as
// the confirming button, Escape as Cancel (the About box, which has none, as
// its close button). That holds wherever the keyboard is: nowhere, where the
// desktop put it (in the field to type into, else on the confirming button),
// or in the field after typing.
TEST_F(DialogsTest, EveryDialogConfirmsOnReturnAndCancelsOnEscape)
{
    struct Case {
        const char* title;
        std::function<std::unique_ptr<Dialog>()> make;
        const char* confirm; // the label of the confirming button
        bool startsInAField;
    };
    const Case cases[] = {
        { "About Vantor", [&] { return std::make_unique<AboutDialog>(&window, ""); }, "OK", false },
        { "Stash Changes", [&] { return std::make_unique<StashDialog>(&window); }, "Stash Changes", true },
        { "Delete Tag", [&] { return std::make_unique<DeleteTagDialog>(&window, "v1"); }, "Delete", false },
        { "Delete Branch", [&] { return std::make_unique<DeleteBranchDialog>(&window, "topic", true, ""); }, "Delete", false },
        { "Delete", [&] { return std::make_unique<DeleteMultipleRefsDialog>(&window, "Delete 3 refs?"); }, "Delete", false },
        { "Merge Branch", [&] { return std::make_unique<MergeBranchDialog>(&window, "topic", "main"); }, "Merge", false },
        { "Cherry-pick", [&] { return std::make_unique<CherryPickDialog>(&window, std::vector<std::string> { "0123456789" }, "main"); },
            "Cherry-pick", false },
        { "Authentication Required", [&] { return std::make_unique<CredentialDialog>(&window, "Fetch origin"); }, "Sign In", true },
        { "Unlock SSH Key", [&] { return std::make_unique<PassphraseDialog>(&window, "/home/ann/.ssh/id_ed25519"); }, "Unlock", true },
    };
    // Only the dialogs that start in a text field can be typed into, so the third state is skipped
    // for the others.
    enum class Focus { none, givenByTheDesktop, typedIntoTheField };
    for (const Case& c : cases) {
        for (Focus focus : { Focus::none, Focus::givenByTheDesktop, Focus::typedIntoTheField }) {
            if (focus == Focus::typedIntoTheField && !c.startsInAField)
                continue;
            for (const DialogKey& key : dialogKeys) {
                SCOPED_TRACE(::testing::Message() << c.title << ", focus " << int(focus) << ", " << key.what);
                // A new dialog for every pairing of focus and key, as exec() ends the one it ran.
                auto dialog = c.make();
                ASSERT_EQ(dialog->title(), c.title);
                whileRunning([&] {
                    if (focus != Focus::none) {
                        // The dialog picks its focus widget when its window gains the focus. In
                        // the none state this call is left out, so the keys must work without any
                        // focused widget.
                        OffscreenApplication::windowOf(*dialog).gainFocus();
                        Widget* focused = dialog->focusWidget();
                        ASSERT_NE(focused, nullptr);
                        if (c.startsInAField)
                            EXPECT_NE(dynamic_cast<TextField*>(focused), nullptr) << "the keyboard starts in the field";
                        else
                            EXPECT_EQ(focused, buttonOf(*dialog, c.confirm)) << "the keyboard starts on the confirming button";
                    }
                    // A character in the field first, to show that a field in use does not keep
                    // Return or Escape to itself.
                    if (focus == Focus::typedIntoTheField)
                        typeIn(*dialog, { "x" });
                    answerWithKey(app.offscreen(), *dialog, key);
                });
                // The key's own confirms flag tells which answer is due, so one loop covers
                // confirming and cancelling keys alike.
                EXPECT_EQ(dialog->exec(), key.confirms ? 1 : 0);
            }
        }
    }
}

TEST_F(DialogsTest, AboutShowsItsTextsAndACentredWiderOk)
{
    AboutDialog plain(&window, "");
    Label* name = labelOf(plain, "Vantor");
    ASSERT_NE(name, nullptr);
    // 32 px of padding plus 16 px of gap put the name at y 48.
    EXPECT_EQ(name->geometry().top, 32 + 16) << "without a logo the name sits 16 px under the padding";
    EXPECT_NE(labelOf(plain, "Version 0.1 (beta)"), nullptr);
    EXPECT_NE(labelOf(plain, "A visual Git client"), nullptr);
    PushButton* ok = buttonOf(plain, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->width(), dialogButtonWidth("OK") + 8);
    // The dialog is 360 px wide, so its middle is at 180.
    EXPECT_EQ(ok->windowPosition().x + ok->width() / 2, 180) << "centred";
    whileRunning([&] { clickButton(plain, "OK"); });
    EXPECT_EQ(plain.exec(), 1);

    // With the assets folder the logo is found. It is 82 by 64 px and centred, (139 + 221) / 2 =
    // 180; it ends at y 96, and the name follows 16 px below it.
    AboutDialog withLogo(&window, vantor::test::assetsDir());
    auto* logo = findWidget<SvgWidget>(withLogo, [](SvgWidget&) { return true; });
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->geometry(), Rect(139, 32, 221, 96));
    EXPECT_EQ(labelOf(withLogo, "Vantor")->geometry().top, 96 + 16);
}

TEST_F(DialogsTest, DeletionDialogsConfirmWithDeleteOnly)
{
    struct Case {
        std::function<std::unique_ptr<Dialog>()> make;
        std::string question;
    };
    // A quote inside the name is shown as it is, not escaped, and an empty name leaves two quotes
    // with nothing between them.
    const Case cases[] = {
        { [&] { return std::make_unique<DeleteMultipleRefsDialog>(&window, "Delete 3 refs?"); }, "Delete 3 refs?" },
        { [&] { return std::make_unique<DeleteTagDialog>(&window, "it's"); },
            "Are you sure you want to delete tag 'it's'?" },
        { [&] { return std::make_unique<DeleteBranchDialog>(&window, "", false, ""); },
            "Are you sure you want to delete branch ''?" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        // The empty action stands for the close box. Delete alone gives 1; the other two ways out
        // give 0.
        for (const auto& [action, result] : { std::pair { "Delete", 1 }, { "Cancel", 0 }, { "", 0 } }) {
            auto dialog = c.make();
            EXPECT_NE(labelOf(*dialog, c.question), nullptr);
            EXPECT_EQ(buttonOf(*dialog, "Delete")->style()->background, palette()[17]);
            // The action is copied into a std::string, which has empty() and is what clickButton
            // takes.
            whileRunning([&, action = std::string(action)] {
                if (action.empty())
                    closeBox(*dialog);
                else
                    clickButton(*dialog, action);
            });
            EXPECT_EQ(dialog->exec(), result) << action;
        }
    }
}

TEST_F(DialogsTest, UnmergedBranchShowsTheWarningPanel)
{
    // Chosen before either dialog is built, so that both take their styles from the same palette.
    usePalette("tideMinimal", 0);
    DeleteBranchDialog merged(&window, "feature", false, vantor::test::assetsDir());
    EXPECT_EQ(merged.height(), 160);
    EXPECT_EQ(findWidget<RoundPanel>(merged, [](RoundPanel&) { return true; }), nullptr);

    DeleteBranchDialog unmerged(&window, "feature", true, vantor::test::assetsDir());
    // 56 px more than the merged dialog's 160: a 16 px gap and the 40 px panel checked below.
    EXPECT_EQ(unmerged.height(), 216);
    auto* panel = findWidget<RoundPanel>(unmerged, [](RoundPanel&) { return true; });
    ASSERT_NE(panel, nullptr);
    Label* question = labelOf(unmerged, "Are you sure you want to delete branch 'feature'?");
    EXPECT_EQ(panel->geometry().top, question->geometry().bottom + 16);
    EXPECT_EQ(panel->height(), 40);
    auto* icon = findWidget<IconWidget>(*panel, [](IconWidget&) { return true; });
    ASSERT_NE(icon, nullptr);
    // The icon comes from the assets folder handed to the dialog; a valid icon shows that its file
    // was found and read.
    EXPECT_TRUE(icon->icon().isValid());
    EXPECT_EQ(icon->size(), Size(16, 16));
    // Searched inside the panel rather than the dialog, so the warning has to sit in it.
    EXPECT_EQ(labelOf(*panel, "This branch is not fully merged.")->style()->color, 0xFFFF9F0Au);
}

TEST_F(DialogsTest, MergeOptionsExcludeEachOther)
{
    MergeBranchDialog dialog(&window, "feature", "main");
    EXPECT_NE(labelOf(dialog, "Merge branch 'feature' into 'main'?"), nullptr);
    // Walks through the exclusions in order. Ticking ff disables squash and ffOnly but leaves
    // noCommit free, and unticking it gives them back. Ticking squash then disables ff in turn.
    // Each check relies on the clicks before it, so the steps cannot be reordered.
    whileRunning([&] {
        clickIn(dialog, *dialog.ffBox());
        EXPECT_FALSE(dialog.squashBox()->isEnabled());
        EXPECT_FALSE(dialog.ffOnlyBox()->isEnabled());
        EXPECT_TRUE(dialog.noCommitBox()->isEnabled());
        clickIn(dialog, *dialog.squashBox()); // disabled: nothing
        EXPECT_FALSE(dialog.squashBox()->isChecked());
        clickIn(dialog, *dialog.ffBox());
        EXPECT_TRUE(dialog.squashBox()->isEnabled());
        EXPECT_TRUE(dialog.ffOnlyBox()->isEnabled());
        clickIn(dialog, *dialog.squashBox());
        // noCommit goes together with squash, and both are expected in the options.
        clickIn(dialog, *dialog.noCommitBox());
        EXPECT_FALSE(dialog.ffBox()->isEnabled());
        // Space on a focused, disabled box changes nothing.
        dialog.ffBox()->setFocus(true);
        // Sent as a key to the focused box, a way in that does not pass through the mouse handling
        // checked above.
        pressKey(dialog, Key::Character, KeyModifier::None, " ");
        EXPECT_FALSE(dialog.ffBox()->isChecked());
        clickButton(dialog, "Merge");
    });
    EXPECT_EQ(dialog.exec(), 1);
    // Read after exec() has returned: the dialog object still holds the state of its boxes.
    const MergeOptions options = dialog.options();
    EXPECT_TRUE(options.noCommit);
    EXPECT_TRUE(options.squash);
    EXPECT_FALSE(options.allowUnrelatedHistories);
    EXPECT_FALSE(options.ff);
    EXPECT_FALSE(options.ffOnly);

    // With nothing ticked every option is false, so no box is ticked at the start.
    MergeBranchDialog untouched(&window, "a", "b");
    whileRunning([&] { clickButton(untouched, "Merge"); });
    EXPECT_EQ(untouched.exec(), 1);
    const MergeOptions none = untouched.options();
    EXPECT_FALSE(none.noCommit || none.squash || none.allowUnrelatedHistories || none.ff || none.ffOnly);
}

TEST(CherryPickQuestion, CountsOrShortensTheCommits)
{
    struct Case {
        std::vector<std::string> commits;
        std::string question;
    };
    // Exactly one commit is named, cut to its first 7 characters; an id shorter than that, such as
    // abc, stays whole. Any other number is counted, none included, which gives "0 commits".
    const Case cases[] = {
        { { "a", "b", "c" }, "Cherry-pick 3 commits onto branch 'main'?" },
        { {}, "Cherry-pick 0 commits onto branch 'main'?" },
        { { "a1b2c3d4e5f60718293a4b5c6d7e8f9012345678" }, "Cherry-pick commit a1b2c3d onto branch 'main'?" },
        { { "abc" }, "Cherry-pick commit abc onto branch 'main'?" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(cherryPickQuestion(c.commits, "main"), c.question);
}

TEST_F(DialogsTest, CherryPickConfirms)
{
    // The dialog shows the same sentence that cherryPickQuestion makes for one commit.
    CherryPickDialog dialog(&window, { "abc" }, "main");
    EXPECT_NE(labelOf(dialog, "Cherry-pick commit abc onto branch 'main'?"), nullptr);
    whileRunning([&] { clickButton(dialog, "Cherry-pick"); });
    EXPECT_EQ(dialog.exec(), 1);
}

namespace {

// Without a space in it, so a line can only break inside the name.
const std::string longBranch = "journey/new-branch-with-a-really-long-name-that-goes-on";

// Every dialog whose sentence names what the user chose, with a name too long
// for one line: the dialog, its sentence, and its size while the sentence takes one line.
struct NamingDialog {
    // Names the case in the failure trace; no dialog shows it.
    const char* what;
    // Takes the parent when it is called, so one table serves tests with different parents.
    std::function<std::unique_ptr<Dialog>(Window*)> make;
    std::string sentence;
    int width;
    // The height to which the further lines of a wrapped sentence are added.
    int heightWithOneLine;
    // The font size of the sentence, with which the test measures its lines again.
    float size;
};

// Builds the table for one name. The lambdas capture by value and so keep their own copy of the
// name, as they are called after this function has returned. The sentences repeat each dialog's
// wording in full, so a changed wording has to be changed here too.
std::vector<NamingDialog> namingDialogs(const std::string& name)
{
    return {
        { "branch", [=](Window* p) { return std::make_unique<DeleteBranchDialog>(p, name, false, ""); },
            "Are you sure you want to delete branch '" + name + "'?", 400, 160, 13 },
        { "unmerged branch",
            [=](Window* p) { return std::make_unique<DeleteBranchDialog>(p, name, true, vantor::test::assetsDir()); },
            "Are you sure you want to delete branch '" + name + "'?", 400, 216, 13 },
        { "remote branch",
            [=](Window* p) { return std::make_unique<DeleteBranchDialog>(p, "origin/" + name, false, ""); },
            "Are you sure you want to delete branch 'origin/" + name + "'?", 400, 160, 13 },
        { "tag", [=](Window* p) { return std::make_unique<DeleteTagDialog>(p, name); },
            "Are you sure you want to delete tag '" + name + "'?", 400, 160, 13 },
        { "several refs",
            [](Window* p) {
                // This sentence holds counts and not the name, so it is the same for every name;
                // the test with the very long name leaves it out for that reason.
                return std::make_unique<DeleteMultipleRefsDialog>(
                    p, "Are you sure you want to delete 12 local branches, 3 remote branches, 7 tags?");
            },
            "Are you sure you want to delete 12 local branches, 3 remote branches, 7 tags?", 400, 160, 13 },
        { "merge", [=](Window* p) { return std::make_unique<MergeBranchDialog>(p, name, "main"); },
            "Merge branch '" + name + "' into 'main'?", 420, 310, 13 },
        { "cherry-pick",
            [=](Window* p) { return std::make_unique<CherryPickDialog>(p, std::vector<std::string> { "abc" }, name); },
            "Cherry-pick commit abc onto branch '" + name + "'?", 420, 160, 13 },
        { "credentials",
            [=](Window* p) { return std::make_unique<CredentialDialog>(p, "https://git.example.org/" + name); },
            "Enter credentials for: https://git.example.org/" + name, 400, 252, 12 },
        { "passphrase", [=](Window* p) { return std::make_unique<PassphraseDialog>(p, "/home/someone/.ssh/" + name); },
            "Enter the passphrase of /home/someone/.ssh/" + name + " to add it to ssh-agent.", 420, 196, 12 },
    };
}

} // namespace

// However long the name a dialog's sentence holds, all of it shows: the
// sentence wraps inside the dialog's column, a name without spaces breaking
// where it must, and the dialog grows by its further lines, centred on its
// parent, its buttons below the sentence.
TEST_F(DialogsTest, ASentenceNamingALongNameWrapsAndTheDialogGrows)
{
    Window parent({ 100, 50, 1100, 750 }, "parent");
    // The second name has a run of 90 equal letters with nowhere to break, so the line has to be
    // cut in the middle of a word.
    for (const std::string& name : { longBranch, "release/" + std::string(90, 'x') }) {
        for (const NamingDialog& c : namingDialogs(name)) {
            SCOPED_TRACE(std::string(c.what) + " " + name);
            auto dialog = c.make(&parent);
            // Finds the label by its whole sentence although line feeds were put into it. Null
            // means that part of the sentence is missing.
            Label* sentence = vantor::testing::wrappedLabel(*dialog, c.sentence);
            ASSERT_NE(sentence, nullptr) << "the whole sentence is laid out";
            const std::vector<std::string> lines = splitLines(sentence->text());
            EXPECT_GT(lines.size(), 1u);
            // Must be the weight and size the sentence is painted in, or the widths measured below
            // would say nothing about the painted lines.
            const Font font = uiFont(400, c.size);
            for (const std::string& line : lines)
                EXPECT_LE(textAdvance(line, font), float(sentence->width())) << line;
            const Rect inDialog = Rect::fromPointSize(sentence->windowPosition(), sentence->size());
            // The column leaves 20 px free at both sides of the dialog.
            EXPECT_GE(inDialog.left, 20);
            EXPECT_LE(inDialog.right, dialog->width() - 20);
            const glimra::gfx::FontMetrics metrics = fontMetrics(font);
            // The ascent is negative, measured upwards from the baseline, so descent - ascent is
            // the height of a line: -12 and 3 would give 15.
            EXPECT_GE(float(sentence->height()), float(lines.size()) * (metrics.descent - metrics.ascent))
                << "as tall as its lines";

            // Adding 0.5 before the cut rounds to the nearest pixel. If a line took 16 px and the
            // sentence 48, a dialog of 160 would have to be 160 + 48 - 16 = 192 px high.
            const int oneLine = int(metrics.descent - metrics.ascent + 0.5f);
            EXPECT_EQ(dialog->height(), c.heightWithOneLine + sentence->height() - oneLine)
                << "grown by the further lines, the rest laid out as before";
            EXPECT_EQ(dialog->width(), c.width);
            // The parent runs from y 50 to 750, so its middle is 400. One pixel is allowed, since
            // a dialog of odd height cannot be centred exactly in whole pixels.
            EXPECT_NEAR(dialog->geometry().top + dialog->height() / 2, 400, 1) << "centred on the parent";
            for (PushButton* button : vantor::testing::allWidgets<PushButton>(dialog.get())) {
                const Rect rect = Rect::fromPointSize(button->windowPosition(), button->size());
                EXPECT_GE(rect.top, inDialog.bottom) << button->text();
                EXPECT_LE(rect.bottom, dialog->height()) << button->text();
            }
        }
    }
}

// A name so long that the grown dialog would not fit on its display: the
// dialog is cut to the display, the sentence scrolls, and the buttons stay
// inside the dialog where they can be clicked.
TEST_F(DialogsTest, ANameTallerThanItsDisplayScrollsAndTheButtonsStayInTheDialog)
{
    // Sets the display's height, which is the limit the dialog is cut to. It has to be in place
    // before the dialogs are built, as they are measured without being shown.
    app.offscreen().setPrimaryScreenSize({ 1440, 900 });
    Window parent({ 180, 112, 1260, 787 }, "parent");
    const std::string name = "refs/" + std::string(6000, 'n');
    for (const NamingDialog& c : namingDialogs(name)) {
        // Sentences without the name would fit on the display and so would fail the checks below.
        if (c.sentence.find(name) == std::string::npos)
            continue; // a count of refs is never that long
        SCOPED_TRACE(c.what);
        auto dialog = c.make(&parent);
        EXPECT_EQ(dialog->geometry().top, 0);
        EXPECT_EQ(dialog->geometry().bottom, 900) << "as tall as the display";
        Label* sentence = vantor::testing::wrappedLabel(*dialog, c.sentence);
        ASSERT_NE(sentence, nullptr) << "the whole sentence is laid out";
        // Only a sentence that does not fit is expected inside a scroll view, which then is its
        // direct parent.
        auto* scroll = dynamic_cast<ScrollView*>(sentence->parent());
        ASSERT_NE(scroll, nullptr) << "it scrolls";
        EXPECT_GT(scroll->maxScrollY(), 0);
        const Rect view = Rect::fromPointSize(scroll->windowPosition(), scroll->size());
        for (PushButton* button : vantor::testing::allWidgets<PushButton>(dialog.get())) {
            const Rect rect = Rect::fromPointSize(button->windowPosition(), button->size());
            // Compared with the scroll view's bottom and not with the label's: the label is taller
            // than the view and reaches past it.
            EXPECT_GE(rect.top, view.bottom) << button->text();
            EXPECT_LE(rect.bottom, dialog->height()) << button->text();
        }
    }
}

TEST_F(DialogsTest, WritesTheDeleteBranchQuestionOfALongNameInALightAndADarkPalette)
{
    // The pictures go to a folder under the working directory and are left there to be looked at.
    // The test itself checks only that they are not empty and could be written.
    const auto folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    const std::pair<const char*, const char*> cases[] = { { "tideMinimal", "delete-branch-long-name-light.png" },
        { "consoleDeep", "delete-branch-long-name-dark.png" } };
    for (const auto& [variant, file] : cases) {
        SCOPED_TRACE(variant);
        usePalette(variant, 0xFF4D9DE0);
        DeleteBranchDialog dialog(&window, longBranch, true, vantor::test::assetsDir());
        // Shown without exec(), which would block. The pending work is then run by hand, so that
        // the window has been painted when its picture is taken.
        dialog.setVisible(true);
        app.offscreen().processPending();
        const auto picture = OffscreenApplication::windowOf(dialog).picture();
        ASSERT_FALSE(picture.isEmpty());
        EXPECT_TRUE(picture.writePng((folder / file).string()));
        std::cout << "picture: " << (folder / file).string() << '\n';
    }
}

// Where the keyboard is as the desktop gives a dialog the keyboard: on the
// confirming button, which Return clicks; after Shift+Tab on Cancel, ringed;
// in the Stash dialog, in its field.
TEST_F(DialogsTest, WritesDialogsAsTheKeyboardFindsThemInALightAndADarkPalette)
{
    const auto folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    for (const auto& [variant, shade] : { std::pair { "tideMinimal", "light" }, { "consoleDeep", "dark" } }) {
        SCOPED_TRACE(variant);
        usePalette(variant, 0xFF4D9DE0);
        // Runs the pending work first, so that the picture shows the focus as the last key left
        // it. The shade in the file name keeps the light and the dark picture apart.
        const auto write = [&](Dialog& dialog, const std::string& name) {
            app.offscreen().processPending();
            const auto picture = OffscreenApplication::windowOf(dialog).picture();
            ASSERT_FALSE(picture.isEmpty());
            const auto file = folder / (name + "-" + shade + ".png");
            EXPECT_TRUE(picture.writePng(file.string()));
            std::cout << "picture: " << file.string() << '\n';
        };
        DeleteBranchDialog question(&window, "topic", true, vantor::test::assetsDir());
        question.setVisible(true);
        // Stands in for the desktop giving the dialog the keyboard, which is when the focus moves
        // to Delete.
        OffscreenApplication::windowOf(question).gainFocus();
        EXPECT_EQ(question.focusWidget(), buttonOf(question, "Delete"));
        write(question, "keys-delete-branch-on-delete");
        // One step back from Delete reaches Cancel, so Cancel comes just before it in the Tab
        // order.
        pressKey(question, Key::Tab, KeyModifier::Shift);
        EXPECT_EQ(question.focusWidget(), buttonOf(question, "Cancel"));
        write(question, "keys-delete-branch-on-cancel");

        // The same for a dialog that has a field to type into: the focus starts there and not on a
        // button.
        StashDialog stash(&window);
        stash.setVisible(true);
        OffscreenApplication::windowOf(stash).gainFocus();
        EXPECT_EQ(stash.focusWidget(), stash.messageField());
        write(stash, "keys-stash-in-its-field");
    }
}

TEST_F(DialogsTest, CredentialsComeBackExactlyAsTyped)
{
    struct Case {
        std::vector<std::string> user, password;
        std::string expectedUser, expectedPassword;
    };
    // The second case has letters beyond ASCII and spaces inside and at both ends, so trimming or
    // a change of encoding would show. The first shows that empty credentials can be confirmed.
    const Case cases[] = {
        { {}, {}, "", "" },
        { { "Z", "o", "\u00EB", " ", "\u00DC" }, { " ", "p", "\u00E4", "s", "s", " " }, "Zo\u00EB \u00DC",
            " p\u00E4ss " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedUser);
        CredentialDialog dialog(&window, "https://example.org/repo.git");
        EXPECT_NE(labelOf(dialog, "Enter credentials for: https://example.org/repo.git"), nullptr);
        whileRunning([&] {
            clickIn(dialog, *dialog.usernameField());
            typeIn(dialog, c.user);
            // The password field is reached by Tab and not by a click, so the password typed next
            // depends on the Tab order.
            pressKey(dialog, Key::Tab);
            EXPECT_TRUE(dialog.passwordField()->hasFocus()) << "Tab goes from the user name to the password";
            typeIn(dialog, c.password);
            answerWithKey(app.offscreen(), dialog, dialogKeys[0]); // Return signs in
        });
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_EQ(dialog.username(), c.expectedUser);
        EXPECT_EQ(dialog.password(), c.expectedPassword);
    }
}

// The password is never shown: bullets on screen, nothing on the clipboard,
// and no log line carries it.
TEST_F(DialogsTest, ThePasswordNeverLeavesItsField)
{
    // The process id in the name keeps test runs at the same time from sharing a log file.
    const auto logFile = std::filesystem::temp_directory_path() / ("vantor-kit-log-" + std::to_string(::getpid()));
    // Set to the trace level, so that even the most detailed log lines are written and searched.
    glimra::setupLogging({ .type = "file", .level = "trace", .path = logFile.string() });
    // A known text, so that a copy or cut that reached the clipboard would show as a change.
    app.clipboard()->setText("before");
    {
        // The scope ends the dialog before logging is shut down, so that lines logged while it is
        // destroyed are searched as well.
        CredentialDialog dialog(&window, "Fetch origin");
        whileRunning([&] {
            clickIn(dialog, *dialog.usernameField());
            typeIn(dialog, { "a", "n", "n" });
            clickIn(dialog, *dialog.passwordField());
            typeIn(dialog, { "s", "3", "c", "r", "\u00E9", "t" });
            // Six characters give six bullets. The accented one takes two bytes in UTF-8, so
            // counting bytes would give seven.
            EXPECT_EQ(dialog.passwordField()->displayText(), "\u2022\u2022\u2022\u2022\u2022\u2022");
            // Everything is selected first, otherwise copy and cut would have nothing to take and
            // the checks would prove nothing.
            pressKey(dialog, Key::Character, KeyModifier::Control, "a");
            pressKey(dialog, Key::Character, KeyModifier::Control, "c");
            pressKey(dialog, Key::Character, KeyModifier::Control, "x");
            EXPECT_EQ(app.clipboard()->text(), "before");
            EXPECT_EQ(dialog.password(), "s3cr\u00E9t") << "cut takes nothing away either";
            clickButton(dialog, "Sign In");
        });
        EXPECT_EQ(dialog.exec(), 1);
    }
    // Shut down before the file is read, so that no line is still held back in a buffer.
    glimra::shutdownLogging();
    std::ifstream in(logFile);
    std::stringstream log;
    log << in.rdbuf();
    std::filesystem::remove(logFile);
    // Looks for the plain ASCII start of the password, which would be found however the accented
    // letter was written to the log.
    EXPECT_EQ(log.str().find("s3cr"), std::string::npos) << log.str();
}

TEST_F(DialogsTest, SignInButtonStyles)
{
    usePalette("consoleDeep", 0xFF8ED5FF);
    CredentialDialog dialog(&window, "");
    EXPECT_NE(labelOf(dialog, "Enter credentials for: "), nullptr);
    auto signIn = buttonOf(dialog, "Sign In")->style();
    // The accent at 88 per cent for each channel, cut to whole numbers: 8E is 142, 142 * 0.88 =
    // 124.96 gives 124, which is 7C; D5 gives BB and FF gives E0.
    EXPECT_EQ(hex(signIn->hoverBackground), "FF7CBBE0");
    EXPECT_EQ(signIn->text, palette()[16]);
    EXPECT_EQ(signIn->pressedBackground, 0u);
    EXPECT_EQ(buttonOf(dialog, "Cancel")->style()->focusBorder, 0u);
    EXPECT_EQ(buttonOf(dialog, "Cancel")->width(), dialogButtonWidth("Cancel"));
    EXPECT_EQ(buttonOf(dialog, "Cancel")->parent()->height(), dialogButtonHeight());
}

TEST_F(DialogsTest, RenamePopupReplacesItsTextAndReportsItsCloseOnce)
{
    auto* anchor = place(std::make_unique<Widget>(), { 10, 10, 200, 40 });
    // A negative width is taken as 0 for both the popup and its field, while the height stays as
    // given.
    BranchRenamePopup empty(anchor, -5, 24, "x");
    EXPECT_EQ(empty.size(), Size(0, 24));
    EXPECT_EQ(empty.textField()->size(), Size(0, 24));

    int closed = 0;
    {
        BranchRenamePopup popup(anchor, 180, 24, "feature/login");
        popup.onClosed = [&] { ++closed; };
        popup.popupAt({ 40, 60 });
        // The point is the top left corner: 40 + 180 = 220 and 60 + 24 = 84.
        EXPECT_EQ(popup.geometry(), Rect(40, 60, 220, 84));
        window.openPopup(&popup);
        type("fix"); // no widget has the focus, yet the field takes the keys
        // The old name is replaced, not added to, so it must have been selected as a whole when
        // the popup opened.
        EXPECT_EQ(popup.textField()->text(), "fix");
        popup.close();
        // The second call finds the popup closed already and must not report again, so the counter
        // stays at 1.
        popup.close();
        EXPECT_EQ(closed, 1);
    }
    {
        // Goes out of scope while still open. The counter lives outside this block, so a report
        // made during destruction would be counted.
        BranchRenamePopup open(anchor, 180, 24, "x");
        open.onClosed = [&] { ++closed; };
        window.openPopup(&open);
    }
    EXPECT_EQ(closed, 1) << "destroying an open popup does not report a close";
}
