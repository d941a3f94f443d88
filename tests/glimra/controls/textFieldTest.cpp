/*
 * Drives a text field with simulated key presses, mouse events and clock steps, then checks its
 * text, caret, selection, scrolling, undo history and clipboard use. A helper puts a focused field
 * in the window and connects a listener that counts text changes; input then goes through the
 * fixture's native window. The larger tests run tables of cases, each on a fresh field. Offsets
 * count bytes of UTF-8, and the x positions a field reports are relative to its text, which starts
 * 4 units inside its left edge.
 */
#include "glimra/ui/clipboard.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/textField.h"
#include "tests/glimra/controls/controlFixture.h"

#include <set>

using namespace glimra;
using namespace glimra::ui;
using vantor::test::ControlFixture;

namespace {

// One key press. The text is what the key types, as UTF-8, and may be longer than one character: a
// whole word can arrive in a single stroke.
struct Stroke {
    Key key;
    KeyModifier modifiers = KeyModifier::None;
    std::string text;
};

Stroke ch(std::string text) { return { Key::Character, KeyModifier::None, std::move(text) }; }
Stroke ctrl(std::string text) { return { Key::Character, KeyModifier::Control, std::move(text) }; }
Stroke key(Key k, KeyModifier m = KeyModifier::None) { return { k, m, "" }; }
constexpr KeyModifier shift = KeyModifier::Shift;
constexpr KeyModifier control = KeyModifier::Control;

} // namespace

class TextFieldTest : public ControlFixture {
protected:
    // Puts a fresh, focused field in place of the last one, so a table can run its cases one after
    // another. The listener is connected after construction, so the initial text does not count as
    // a change; it checks that each event reports a real change that the field already shows.
    TextField* makeField(const std::string& text, std::size_t maxLength = TextField::defaultMaxLength)
    {
        if (field)
            window.removeChild(field);
        field = add(std::make_unique<TextField>(Rect { 10, 10, 210, 38 }, text, nullptr, maxLength));
        changes = 0;
        field->textChanged.connect([this](TextChangedEvent& event) {
            ++changes;
            EXPECT_NE(event.oldText(), event.newText());
            EXPECT_EQ(event.newText(), field->text());
        });
        field->setFocus(true);
        return field;
    }
    void press(const Stroke& stroke) { native().pressKey(stroke.key, stroke.modifiers, stroke.text); }
    /** Window x of the boundary at `offset`. */
    int xOf(std::size_t offset) const { return 10 + 4 + int(field->glyphX(offset) - field->scrollX()); }

    // Null until a test makes its field, which must come before any use of xOf.
    TextField* field = nullptr;
    // Text changes announced since the last makeField; undo and redo count too.
    int changes = 0;
};

TEST_F(TextFieldTest, KeyScripts)
{
    // The last two members have defaults, so rows that need neither a limit nor a read-only field
    // can leave them out.
    struct Case {
        const char* name;
        std::string before;
        std::size_t caretBefore;
        std::vector<Stroke> keys;
        std::string after;
        std::size_t caret;
        std::string selected;
        int changes;
        std::size_t maxLength = TextField::defaultMaxLength;
        bool readOnly = false;
    };
    // Word steps differ by direction: in "abc  def" Control+Left goes to word starts (8, 5, 0) and
    // Control+Right to word ends (0, 3, 8). Typing "a", "b", "c" and then Control+Z makes 4
    // changes, though the letters are one record. With "abcd" under a limit of 5 one byte is free,
    // so a two-byte letter is refused whole. Selected bytes count as room, so a full field can
    // still be typed over.
    const Case cases[] = {
        { "steps over a two-byte letter", "h\xC3\xA9llo", 1, { key(Key::Right) }, "h\xC3\xA9llo", 3, "", 0 },
        { "Backspace removes both bytes", "h\xC3\xA9llo", 3, { key(Key::Backspace) }, "hllo", 1, "", 1 },
        { "four-byte character", "a\xF0\x9F\x98\x80" "b", 1, { key(Key::Right), key(Key::Backspace) }, "ab", 1, "", 1 },
        // A stray continuation byte is a character of its own, going either way, as the layout draws it.
        { "stray byte going left", "a\x80" "b", 2, { key(Key::Left) }, "a\x80" "b", 1, "", 0 },
        { "stray byte going right", "a\x80" "b", 0, { key(Key::Right), key(Key::Right) }, "a\x80" "b", 2, "", 0 },
        { "a sequence cut short is a character a byte", "a\xE2\x80" "b", 3,
            { key(Key::Left), key(Key::Backspace) }, "a\x80" "b", 1, "", 1 },
        { "word left once", "abc  def", 8, { key(Key::Left, control) }, "abc  def", 5, "", 0 },
        { "word left twice", "abc  def", 8, { key(Key::Left, control), key(Key::Left, control) }, "abc  def", 0, "", 0 },
        { "word right", "abc  def", 0, { key(Key::Right, control) }, "abc  def", 3, "", 0 },
        { "word right twice", "abc  def", 0, { key(Key::Right, control), key(Key::Right, control) }, "abc  def", 8, "", 0 },
        { "punctuation joins words", "a.b c", 5, { key(Key::Left, control), key(Key::Left, control) }, "a.b c", 0, "", 0 },
        { "shift extends, typing replaces", "hello", 5,
            { key(Key::Left, shift), key(Key::Left, shift), ch("X") }, "helX", 4, "", 1 },
        { "shift word selection", "git log", 7, { key(Key::Left, shift | control) }, "git log", 4, "log", 0 },
        { "shift home", "hello", 2, { key(Key::Home, shift) }, "hello", 0, "he", 0 },
        { "left collapses to the selection's start", "hello", 5,
            { key(Key::Left, shift), key(Key::Left, shift), key(Key::Left) }, "hello", 3, "", 0 },
        { "select all and delete", "hello", 2, { ctrl("a"), key(Key::Backspace) }, "", 0, "", 1 },
        { "select all with capital A", "hi", 0, { ctrl("A") }, "hi", 2, "hi", 0 },
        { "read-only swallows typing, keeps selection", "abc", 3, { ch("x"), key(Key::Backspace), ctrl("a") }, "abc", 3,
            "abc", 0, TextField::defaultMaxLength, true },
        { "limit keeps whole characters", "abcd", 4, { ch("\xC3\xA9") }, "abcd", 4, "", 0, 5 },
        { "full field: typing over a selection", "abcde", 5, { ctrl("a"), ch("x") }, "x", 1, "", 1, 5 },
        { "full field without selection", "abcde", 5, { ch("x") }, "abcde", 5, "", 0, 5 },
        { "undo takes a burst back", "", 0, { ch("a"), ch("b"), ch("c"), ctrl("z") }, "", 0, "", 4 },
        { "shift with z redoes, as the Edit menu says", "", 0,
            { ch("a"), ctrl("z"), { Key::Character, control | shift, "Z" } }, "a", 1, "", 3 },
        { "shift with a lower-case z redoes too", "ab", 2,
            { key(Key::Backspace), ctrl("z"), { Key::Character, control | shift, "z" } }, "a", 1, "", 3 },
        { "redo", "", 0, { ch("a"), ctrl("z"), ctrl("y") }, "a", 1, "", 3 },
        // Undo and redo put the caret where the edit was, so the next letter goes there.
        { "undo of typing at the start", "Fix the bug", 11, { key(Key::Home), ch("X"), ctrl("z"), ch("Y") },
            "YFix the bug", 1, "", 3 },
        { "undo of typing over a selection selects it again", "hello world", 11,
            { key(Key::Left, shift | control), ch("X"), key(Key::Home), ctrl("z") }, "hello world", 6, "world", 2 },
        { "undo of a Backspace run", "abcdef", 4,
            { key(Key::Backspace), key(Key::Backspace), key(Key::Backspace), key(Key::End), ctrl("z"), ch("Y") },
            "abcdYef", 5, "", 5 },
        { "undo of a cut", "hello world", 0, { key(Key::Right, shift | control), ctrl("x"), key(Key::End), ctrl("z") },
            "hello world", 5, "hello", 2 },
        { "undo twice, redo once", "abc", 3,
            { key(Key::Home), ch("X"), key(Key::End), ch("Z"), ctrl("z"), ctrl("z"), ctrl("y"), ch("Y") }, "XYabc", 2, "",
            6 },
        { "undo twice, type", "abc", 3, { key(Key::Home), ch("X"), key(Key::End), ch("Z"), ctrl("z"), ctrl("z"), ch("Y") },
            "Yabc", 1, "", 5 },
        { "redo puts the caret after the redone edit", "abc", 3,
            { key(Key::Home), ch("X"), key(Key::End), ctrl("z"), ctrl("y"), ch("Y") }, "XYabc", 2, "", 4 },
        { "AltGr characters are text", "", 0,
            { { Key::Character, control | KeyModifier::Alt, "@" }, { Key::Character, control | KeyModifier::Alt, "\xE2\x82\xAC" } },
            "@\xE2\x82\xAC", 4, "", 2 },
        { "Control+Alt with a letter stays a chord", "", 0, { { Key::Character, control | KeyModifier::Alt, "f" } }, "", 0,
            "", 0 },
        { "Alt alone types", "", 0, { { Key::Character, KeyModifier::Alt, "x" } }, "x", 1, "", 1 },
        { "delete forward at the start", "abc", 0, { key(Key::Delete) }, "bc", 0, "", 1 },
        { "home and end", "abc", 1, { key(Key::End), key(Key::Home), key(Key::Right) }, "abc", 1, "", 0 },
        { "upper case is kept", "", 0, { ch("Q") }, "Q", 1, "", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeField(c.before, c.maxLength);
        field->setReadOnly(c.readOnly);
        field->setCursorPosition(c.caretBefore);
        for (const auto& stroke : c.keys)
            press(stroke);
        EXPECT_EQ(field->text(), c.after);
        EXPECT_EQ(field->cursorPosition(), c.caret);
        EXPECT_EQ(field->selectedText(), c.selected);
        EXPECT_EQ(changes, c.changes);
    }
}

// Text that is shaped or runs right to left: the caret steps over a whole
// grapheme cluster (an emoji family, a letter with its accent, a Devanagari
// conjunct) and never lands inside one; the arrow keys move it left and
// right on screen, which in Hebrew is on and back in the text.
TEST_F(TextFieldTest, ClusteredAndRightToLeftText)
{
    // Three four-byte emoji and two three-byte joiners: 18 bytes that the caret must take in one
    // step.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    struct Case {
        const char* name;
        std::string before;
        std::size_t caretBefore;
        std::vector<Stroke> keys;
        std::string after;
        std::size_t caret;
        std::size_t maxLength = TextField::defaultMaxLength;
    };
    // In "हिन्दी" the first cluster ends at 6 and the second, a conjunct with its vowel sign, at
    // 18. Word steps follow the text, not the screen: Control+Left in Hebrew goes on to the end of
    // a word (0 to 8), Control+Right back to the start of one (17 to 9). The last case leaves 8
    // bytes of room, enough for the first emoji and its joiner (7), but the family is refused
    // whole rather than split.
    const Case cases[] = {
        { "Backspace removes a whole emoji family", "a" + family, 19, { key(Key::Backspace) }, "a", 1 },
        { "Delete removes a letter with its accent", "e\xCC\x81x", 0, { key(Key::Delete) }, "x", 0 },
        { "Right steps over a vowel sign and a conjunct", "हिन्दी", 0, { key(Key::Right) }, "हिन्दी", 6 },
        { "and then to the end", "हिन्दी", 0, { key(Key::Right), key(Key::Right) }, "हिन्दी", 18 },
        { "a caret set inside a cluster goes to its start", "a" + family, 8, {}, "a" + family, 1 },
        { "Left at the start of Hebrew moves on in the text", "שלום", 0, { key(Key::Left) }, "שלום", 2 },
        { "Right at the start of Hebrew, its right end, stays", "שלום", 0, { key(Key::Right) }, "שלום", 0 },
        { "Right from the end of Hebrew goes back in the text", "שלום", 8, { key(Key::Right) }, "שלום", 6 },
        { "typing after the first Hebrew letter", "שלום", 8, { key(Key::Home), key(Key::Left), ch("X") }, "שXלום", 3 },
        { "Control+Left in Hebrew goes to the next word", "שלום עולם", 0, { key(Key::Left, control) }, "שלום עולם", 8 },
        { "Control+Right in Hebrew goes back a word", "שלום עולם", 17, { key(Key::Right, control) }, "שלום עולם", 9 },
        { "the limit keeps whole clusters", "a", 1, { ch(family) }, "a", 1, 9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeField(c.before, c.maxLength);
        // In the case with a caret inside the family, offset 8 is just after the first joiner (1 +
        // 4 + 3) and must snap back to 1.
        field->setCursorPosition(c.caretBefore);
        for (const auto& stroke : c.keys)
            press(stroke);
        EXPECT_EQ(field->text(), c.after);
        EXPECT_EQ(field->cursorPosition(), c.caret);
    }
}

namespace {

// The offsets in the table below rest on these lengths: four bytes for an emoji such as `man` or a
// regional indicator, three for the joiner, the heart and its selector, two for the accent.
const std::string man = "\xF0\x9F\x91\xA8", woman = "\xF0\x9F\x91\xA9", zwj = "\xE2\x80\x8D";
const std::string flagF = "\xF0\x9F\x87\xAB", flagR = "\xF0\x9F\x87\xB7", flagD = "\xF0\x9F\x87\xA9", flagE = "\xF0\x9F\x87\xAA",
                  flagJ = "\xF0\x9F\x87\xAF";
const std::string acute = "\xCC\x81", emojiSelector = "\xEF\xB8\x8F", mediumSkin = "\xF0\x9F\x8F\xBD",
                  thumbsUp = "\xF0\x9F\x91\x8D", heart = "\xE2\x9D\xA4";

} // namespace

// A character typed or deleted where it joins the cluster before it to the
// one after it (a virama between two consonants, a joiner between two emoji,
// a regional indicator that pairs with the next, a mark, selector, modifier
// or emoji before a cluster that starts with an extender) makes one cluster
// of them: the caret and the selection stand on its edge, never inside, and
// every later edit takes exactly what it shows, so undoing everything gives
// the text back and redoing it gives the edit again.
TEST_F(TextFieldTest, EditsThatJoinClustersLeaveTheCaretAndSelectionOnTheirEdges)
{
    // The expected caret and selection are those after the last stroke, before the undo and redo
    // that end each case.
    struct Case {
        const char* name;
        std::string before;
        std::size_t caretBefore;
        std::vector<Stroke> keys;
        std::string after;
        std::size_t caret;
        std::string selected = "";
    };
    // Typing and Backspace move the caret past the joined cluster, Delete before it. In the first
    // case the three-byte virama goes in at 9; the plain result, 12, would be inside the conjunct
    // that now spans 6 to 18, so the caret stands at 18. In "स्xते", Backspace at 7 would leave it
    // at 6 and moves it on to 12, while Delete at 6 takes it back to 0. In the flag case `flagJ`
    // takes `flagD` as its partner, 8 to 16, and `flagE` is left single.
    const Case cases[] = {
        { "a virama typed between two consonants", "नमसते", 9, { ch("्") }, "नमस्ते", 18 },
        { "and in an English sentence", "Say नमसते now", 13, { ch("्") }, "Say नमस्ते now", 22 },
        { "the conjunct selected whole and typed over", "नमसते", 9, { ch("्"), key(Key::Left, shift), ch("x") },
            "नमx", 7 },
        { "a zero width joiner typed between two emoji", man + woman, 4, { ch(zwj) }, man + zwj + woman, 11 },
        { "a regional indicator that pairs with the next", flagF + flagR + flagD + flagE, 8, { ch(flagJ) },
            flagF + flagR + flagJ + flagD + flagE, 16 },
        { "a letter before a word that starts with a mark", acute + "x", 0, { ch("e") }, "e" + acute + "x", 3 },
        { "a heart before its emoji selector", emojiSelector + " ok", 0, { ch(heart) }, heart + emojiSelector + " ok", 6 },
        { "an emoji before its skin tone", mediumSkin + " ok", 0, { ch(thumbsUp) }, thumbsUp + mediumSkin + " ok", 8 },
        { "a regional indicator before its pair", flagR, 0, { ch(flagF) }, flagF + flagR, 8 },
        { "an emoji before a joiner and another", zwj + woman, 0, { ch(man) }, man + zwj + woman, 11 },
        { "Backspace that joins a conjunct: the caret after it", "स्xते", 7, { key(Key::Backspace) }, "स्ते", 12 },
        { "Delete that joins a conjunct: the caret before it", "स्xते", 6, { key(Key::Delete) }, "स्ते", 0 },
        { "Backspace that joins two emoji", man + zwj + "x" + woman, 8, { key(Key::Backspace) }, man + zwj + woman, 11 },
        { "Backspace that makes a flag", flagF + "x" + flagR, 5, { key(Key::Backspace) }, flagF + flagR, 8 },
        { "a cut that joins a conjunct", "स्xते", 6, { key(Key::Right, shift), ctrl("x") }, "स्ते", 12 },
        { "Control+Left to a word that starts with a mark takes the space it is drawn on", "Fix " + acute + "bug", 9,
            { key(Key::Left, control | shift) }, "Fix " + acute + "bug", 3, " " + acute + "bug" },
        { "Control+Right in Hebrew to a word that starts with a point", "שלום \xD6\xB8עולם", 19,
            { key(Key::Right, control) }, "שלום \xD6\xB8עולם", 8 },
    };
    const auto onBoundary = [this](std::size_t offset) { return isGraphemeBoundary(field->text(), offset); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeField(c.before);
        field->setCursorPosition(c.caretBefore);
        // Setting the caret snaps it to a cluster edge, so a wrong offset in the table would
        // otherwise start the case elsewhere without notice.
        ASSERT_EQ(field->cursorPosition(), c.caretBefore) << "the case starts on a boundary";
        for (const auto& stroke : c.keys) {
            press(stroke);
            // Checked after each stroke, because a later one could move a misplaced caret back to
            // an edge.
            EXPECT_TRUE(onBoundary(field->cursorPosition())) << field->cursorPosition();
            EXPECT_TRUE(onBoundary(field->selectionAnchor())) << field->selectionAnchor();
            EXPECT_TRUE(onBoundary(field->selectionEnd())) << field->selectionEnd();
        }
        EXPECT_EQ(field->text(), c.after);
        EXPECT_EQ(field->cursorPosition(), c.caret);
        EXPECT_EQ(field->selectedText(), c.selected);
        // The index counts the records now applied, which can differ from the number of strokes:
        // caret moves add none and typing can merge. It is read here, before undo lowers it.
        const std::size_t steps = field->history().index();
        for (std::size_t i = 0; i < steps; ++i)
            press(ctrl("z"));
        EXPECT_EQ(field->text(), c.before) << "undo gives back what each edit took";
        for (std::size_t i = 0; i < steps; ++i)
            press({ Key::Character, control | shift, "Z" });
        EXPECT_EQ(field->text(), c.after);
    }
}

// "नमसते" with its virama missing: typed in, the virama makes "स्ते" one
// conjunct. Selected and typed over, or cut, it goes whole, the clipboard and
// the undo history hold it whole, and undo brings back exactly the text shown.
TEST_F(TextFieldTest, AConjunctMadeByATypedViramaIsSelectedCutAndUndoneWhole)
{
    makeField("");
    // One stroke with the whole word. "ते" is a single cluster of six bytes, so from the end at 15
    // Left goes to 9, between the two consonants.
    press(ch("नमसते"));
    press(key(Key::End));
    press(key(Key::Left));
    press(ch("्"));
    EXPECT_EQ(field->text(), "नमस्ते");
    EXPECT_EQ(field->cursorPosition(), 18u) << "after the conjunct";
    press(key(Key::Left, shift));
    EXPECT_EQ(field->selectedText(), "स्ते");
    press(ch("x"));
    EXPECT_EQ(field->text(), "नमx");
    press(ctrl("z"));
    EXPECT_EQ(field->text(), "नमस्ते");
    EXPECT_EQ(field->selectedText(), "स्ते");

    // Home and two Rights reach 6, the start of the conjunct, so Shift+End selects 6 to 18.
    press(key(Key::Home));
    press(key(Key::Right));
    press(key(Key::Right));
    press(key(Key::End, shift));
    press(ctrl("x"));
    EXPECT_EQ(field->text(), "नम");
    EXPECT_EQ(app.clipboard()->text(), "स्ते") << "the clipboard holds what was removed";
    press(ctrl("z"));
    EXPECT_EQ(field->text(), "नमस्ते");
}

// A double click on a word that starts with a mark selects it with the space
// the mark is drawn on: no selection end stands between them.
TEST_F(TextFieldTest, ADoubleClickOnAWordThatStartsWithAMarkSelectsTheWholeClusters)
{
    makeField("Fix " + acute + "bug now");
    // Offset 8 lies between "u" and "g": four bytes of "Fix ", two of the accent, then "b" and
    // "u". The word itself starts at 4, inside the cluster that the space at 3 makes with the
    // mark.
    const int x = xOf(8), y = 24;
    native().pressMouse({ x, y });
    native().releaseMouse({ x, y });
    native().pressMouse({ x, y });
    native().releaseMouse({ x, y });
    EXPECT_EQ(field->selectedText(), " " + acute + "bug");
    EXPECT_EQ(std::min(field->selectionAnchor(), field->selectionEnd()), 3u);
}

// A line pasted from a commit message in a legacy encoding: each byte that
// is not UTF-8 is a cluster of its own, none is empty, and the caret walks
// the whole line, through every cluster, with Left and then back with Right.
TEST_F(TextFieldTest, TheCaretWalksAPastedLineWithBytesThatAreNotUtf8BothWays)
{
    // The literal is split after \x80 because a hex escape takes in all hex digits that follow,
    // and "A" is one. The bytes that are not UTF-8 stand at 9, 10, 27 and 33.
    const std::string pasted = "שלום \xE2\x80" "A שלום, fix \xC3 and \x80 done";
    makeField("");
    app.clipboard()->setText(pasted);
    press(ctrl("v"));
    ASSERT_EQ(field->text(), pasted);
    // The places where the caret can stand: the start of each cluster and the end of the text.
    std::set<std::size_t> boundaries;
    for (const TextCluster& cluster : field->caretGeometry().clusters()) {
        EXPECT_LT(cluster.start, cluster.end) << "an empty cluster at " << cluster.start;
        boundaries.insert(cluster.start);
    }
    boundaries.insert(pasted.size());
    // A boundary on both sides of the byte, at 9 and 10 for the first, shows that it shares its
    // cluster with nothing.
    for (std::size_t invalid : { std::size_t(9), std::size_t(10), std::size_t(27), std::size_t(33) })
        EXPECT_EQ(boundaries.count(invalid) + boundaries.count(invalid + 1), 2u) << "byte " << invalid << " alone";

    press(key(Key::Home)); // the start of a right-to-left line: its right end
    std::set<std::size_t> leftwards { field->cursorPosition() };
    // One press more than the steps between the boundaries, so the caret must also stay put at the
    // far edge. Sets are compared because the line mixes directions and the offsets do not come in
    // rising order.
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        press(key(Key::Left));
        leftwards.insert(field->cursorPosition());
    }
    EXPECT_EQ(leftwards, boundaries);
    std::set<std::size_t> rightwards { field->cursorPosition() };
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        press(key(Key::Right));
        rightwards.insert(field->cursorPosition());
    }
    EXPECT_EQ(rightwards, boundaries);
    EXPECT_EQ(field->cursorPosition(), 0u);
}

// A click lands on the caret position drawn nearest to it: in Hebrew, at the
// right end of the text is its start.
TEST_F(TextFieldTest, ClicksInRightToLeftTextLandWhereTheTextIsDrawn)
{
    makeField("שלום");
    // The text is drawn from x 14, the field's left edge at 10 plus 4, so its right end is at 14
    // plus this width.
    const float width = field->caretGeometry().width();
    // Keeps the two clicks, one unit inside either end, apart; on a very narrow line they could
    // hit the same boundary.
    ASSERT_GT(width, 10);
    EXPECT_NEAR(field->glyphX(0), width, 0.01) << "the start at the right";
    native().pressMouse({ 14 + int(width) - 1, 24 });
    native().releaseMouse({ 14 + int(width) - 1, 24 });
    EXPECT_EQ(field->cursorPosition(), 0u);
    advance(600); // not a double click
    native().pressMouse({ 15, 24 });
    native().releaseMouse({ 15, 24 });
    EXPECT_EQ(field->cursorPosition(), 8u);
}

// In "ab אבג", the space and the first Hebrew letter selected show as two
// pieces: the space after "ab", and the letter at the far right.
TEST_F(TextFieldTest, ASelectionAcrossDirectionsShowsWhereItsTextIsDrawn)
{
    makeField("ab אבג");
    // Offset 2 is the space, and the first Hebrew letter takes 3 and 4. The other two letters are
    // drawn between them, which is why one range needs two spans.
    field->setSelection(2, 5);
    const auto spans = field->look().selectionSpans;
    ASSERT_EQ(spans.size(), 2u);
    // A span is a left and a right x in the same measure as glyphX: the first starts at the space,
    // the second ends at the line's right end.
    EXPECT_NEAR(spans[0].first, field->glyphX(2), 0.01);
    EXPECT_NEAR(spans[1].second, field->caretGeometry().width(), 0.01);
}

TEST_F(TextFieldTest, KeysThatBubble)
{
    // Counts the key presses that the field passes on to its parent.
    struct Witness : Widget {
        using Widget::Widget;
        int seen = 0;
        void keyPressEvent(KeyPressEvent& event) override
        {
            ++seen;
            event.accept();
        }
    };
    auto* parent = add(std::make_unique<Witness>(Rect { 0, 0, 400, 200 }));
    // Built by hand instead of with makeField, since the field has to be a child of the witness.
    field = parent->addChild(std::make_unique<TextField>(Rect { 10, 10, 210, 38 }, "abc"));
    field->setFocus(true);
    // These six keys and the unused chord make 7; once the field is read-only, Backspace and paste
    // are passed on too and bring the count to 9.
    for (Key k : { Key::Tab, Key::Return, Key::Escape, Key::Up, Key::PageDown, Key::F5 })
        native().pressKey(k);
    native().pressKey(Key::Character, control, "q"); // no such chord
    field->setReadOnly(true);
    native().pressKey(Key::Backspace);
    native().pressKey(Key::Character, control, "v");
    EXPECT_EQ(parent->seen, 9);
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(TextFieldTest, SnappingAndSetText)
{
    makeField("h\xC3\xA9llo");
    // Offset 2 falls between the two bytes of the letter at 1, so the caret snaps back to that
    // letter's start.
    field->setCursorPosition(2);
    EXPECT_EQ(field->cursorPosition(), 1u);
    field->setText("h\xC3\xA9llo");
    EXPECT_EQ(changes, 0);
    makeField("", 3);
    field->setText("abcdef"); // cut to the limit, announced once
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(field->cursorPosition(), 3u);
    EXPECT_EQ(TextField("abcdef", nullptr, 4).text(), "abcd");
}

TEST_F(TextFieldTest, ClipboardCopyCutPaste)
{
    Clipboard* clipboard = app.clipboard();
    ASSERT_NE(clipboard, nullptr);
    makeField("secret");
    press(ctrl("a"));
    press(ctrl("c"));
    EXPECT_EQ(clipboard->text(), "secret");
    press(ctrl("x"));
    EXPECT_EQ(field->text(), "");
    press(ctrl("v"));
    press(ctrl("v"));
    EXPECT_EQ(field->text(), "secretsecret");
    EXPECT_EQ(changes, 3);

    // A password never reaches the clipboard: copy and cut do nothing, paste still works.
    makeField("hidden");
    field->setPasswordMode(true);
    // One three-byte sign for each of the six letters, while text() still returns the real
    // content.
    EXPECT_EQ(field->displayText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    press(ctrl("a"));
    press(ctrl("c"));
    press(ctrl("x"));
    // Still the word copied from the first field, so neither chord wrote to the clipboard.
    EXPECT_EQ(clipboard->text(), "secret");
    EXPECT_EQ(field->text(), "hidden");
    EXPECT_EQ(changes, 0);
    // Everything is still selected from Control+A, so the paste replaces the whole text.
    press(ctrl("v"));
    EXPECT_EQ(field->text(), "secret");

    makeField("abcd", 5);
    clipboard->setText("xyz");
    press(ctrl("v"));
    EXPECT_EQ(field->text(), "abcdx"); // cut to the room left
    // Pasting an empty clipboard announces nothing, so the count stays at the one paste before.
    clipboard->setText("");
    press(ctrl("v"));
    EXPECT_EQ(changes, 1);
}

TEST_F(TextFieldTest, ClicksSnapToTheNearestBoundary)
{
    makeField("abcdef");
    // Focus is taken away so that the click has to bring it back.
    field->setFocus(false);
    int y = 24;
    native().pressMouse({ xOf(2) + 1, y });
    native().releaseMouse({ xOf(2) + 1, y });
    EXPECT_EQ(field->cursorPosition(), 2u);
    EXPECT_TRUE(field->hasFocus());
    // Longer than the double-click time, so the next press counts as a single click.
    advance(600);
    native().pressMouse({ 12, y }); // inside the field, left of the text
    EXPECT_EQ(field->cursorPosition(), 0u);
    native().releaseMouse({ 12, y });
    advance(600);
    native().pressMouse({ 205, y }); // right of it
    EXPECT_EQ(field->cursorPosition(), 6u);
    native().releaseMouse({ 205, y });
}

TEST_F(TextFieldTest, DoubleClickSelectsAWordOnlyWithinHalfASecond)
{
    makeField("git fetch origin");
    int x = xOf(6), y = 24;
    native().pressMouse({ x, y });
    native().releaseMouse({ x, y });
    // 499 ms still makes a double click and 500 ms, further down, does not, so the limit is tested
    // from both sides.
    advance(499);
    native().pressMouse({ x, y });
    native().releaseMouse({ x, y });
    EXPECT_EQ(field->selectedText(), "fetch");

    advance(600);
    native().pressMouse({ x, y }); // the caret is at the word's end now: a single click
    native().releaseMouse({ x, y });
    advance(500);
    native().pressMouse({ x, y });
    EXPECT_EQ(field->selectedText(), ""); // 500 ms later: still a single click
    native().releaseMouse({ x, y });
}

// The double-clicked word, 4 to 9, stays selected whichever way the drag goes: to the left the
// selection runs from 1 to 9, to the right from 4 to 12. The fixed end changes sides, from the
// word's end to its start.
TEST_F(TextFieldTest, DragAfterDoubleClickKeepsTheWord)
{
    makeField("git fetch origin");
    int x = xOf(6), y = 24;
    native().pressMouse({ x, y });
    native().releaseMouse({ x, y });
    native().pressMouse({ x, y });
    native().moveMouse({ xOf(1), y });
    EXPECT_EQ(field->selectedText(), "it fetch");
    native().moveMouse({ xOf(12), y });
    EXPECT_EQ(field->selectedText(), "fetch or");
    native().releaseMouse({ xOf(12), y });

    advance(600);
    native().pressMouse({ xOf(1), y }); // a plain drag selects from the press
    native().moveMouse({ xOf(3), y });
    EXPECT_EQ(field->selectedText(), "it");
    native().releaseMouse({ xOf(3), y });
}

TEST_F(TextFieldTest, AWordDragGoesOnByCharactersOnceTheTextChanged)
{
    makeField("git fetch origin");
    int x = xOf(12), y = 24;
    native().pressMouse({ x, y }); // double-click "origin", keep the button down
    native().releaseMouse({ x, y });
    native().pressMouse({ x, y });
    ASSERT_EQ(field->selectedText(), "origin");

    // The word was at 10 to 16 and the new text has 12 bytes, so its old end would lie past the
    // text. The drag goes on from the caret at 12, and moving to 11 selects one letter.
    field->setText("git fetch or"); // a page refreshes the field under the held button
    native().moveMouse({ xOf(11), y });
    EXPECT_LE(field->selectionAnchor(), field->text().size());
    EXPECT_LE(field->selectionEnd(), field->text().size());
    EXPECT_EQ(field->selectedText(), "r"); // from the caret the new text left, by characters
    native().releaseMouse({ xOf(11), y });
    press(ch("x"));
    EXPECT_EQ(field->text(), "git fetch ox");
}

TEST_F(TextFieldTest, TypingRecordsAreSeparatedByPausesAndCaretMoves)
{
    makeField("");
    press(ch("a"));
    advance(100);
    press(ch("b"));
    advance(500);
    press(ch("c"));
    EXPECT_EQ(field->history().records().size(), 2u);
    // The caret comes back to where it was and no time passes, so it is the movement itself that
    // keeps "d" out of the record of "c".
    press(key(Key::Left));
    press(key(Key::Right));
    press(ch("d"));
    EXPECT_EQ(field->history().records().size(), 3u);
    press(ctrl("z"));
    EXPECT_EQ(field->text(), "abc");
    press(ctrl("z"));
    EXPECT_EQ(field->text(), "ab");
}

TEST_F(TextFieldTest, CaretBlinksWhileFocused)
{
    makeField("abc");
    EXPECT_TRUE(field->isCaretVisible());
    advance(1000);
    EXPECT_FALSE(field->isCaretVisible());
    press(ch("d")); // typing shows it at once
    EXPECT_TRUE(field->isCaretVisible());
    field->setFocus(false);
    EXPECT_FALSE(field->isCaretVisible());
    // Forcing shows the caret without focus, and a forced caret blinks too: it is gone again after
    // 1000 ms.
    field->setCaretForced(true);
    EXPECT_TRUE(field->isCaretVisible());
    advance(1000);
    EXPECT_FALSE(field->isCaretVisible());
}

// Disabling drops the focus at once. After that a click inside the field does not bring it back,
// and forcing the caret does not show it.
TEST_F(TextFieldTest, DisabledFieldTakesNoFocusOrKeys)
{
    makeField("abc");
    field->setEnabled(false);
    EXPECT_FALSE(field->hasFocus());
    native().pressMouse({ 50, 24 });
    native().releaseMouse({ 50, 24 });
    EXPECT_FALSE(field->hasFocus());
    field->setCaretForced(true);
    press(ch("x"));
    EXPECT_EQ(field->text(), "abc");
    EXPECT_FALSE(field->isCaretVisible());
}

TEST_F(TextFieldTest, ScrollingKeepsTheCaretInView)
{
    makeField(std::string(80, 'W'));
    field->setCursorPosition(80);
    // The field spans x 10 to 210, so it is 200 wide, with 4 kept free on either side of the text.
    float visible = 200 - 8;
    // The text is wider than that, so it scrolls just far enough to put its end at the right edge.
    EXPECT_NEAR(field->glyphX(80) - field->scrollX(), visible, 0.01);
    press(key(Key::Home));
    EXPECT_EQ(field->scrollX(), 0);
    makeField("short");
    field->setCursorPosition(5);
    EXPECT_EQ(field->scrollX(), 0);
}

TEST_F(TextFieldTest, CharactersMissingFromTheUiFontAreMeasuredInTheirFallback)
{
    // The middle character takes three bytes, so its boundaries are at 1 and 4.
    makeField("a\u2500b");
    // The box-drawing line comes from the monospace font; its advance, not the missing-glyph box's.
    gfx::Typeface mono = app.fonts().matchTypeface("JetBrainsMono", {});
    gfx::ScaledFont monoFont(mono, field->style()->font.size);
    gfx::GlyphId line = mono.glyphForChar(0x2500);
    float expected = 0;
    monoFont.glyphWidths({ &line, 1 }, { &expected, 1 });
    // The distance between the boundaries on either side of the character is the advance the field
    // gave it.
    EXPECT_NEAR(field->glyphX(4) - field->glyphX(1), expected, 0.01);
}
