/*
 * Checks the undo history on plain strings, with a virtual clock in place of real time. A small
 * editor changes its string and then reports the change to the history: offset, removed and
 * inserted bytes, selection before and after, and time. Undo and redo go the other way: the
 * history rewrites the string it is given and returns the selection to show, or nothing when no
 * step is possible. The tests pin down when edits merge, which selection comes back and when
 * records are dropped.
 */
#include "glimra/ui/textEditHistory.h"

#include <gtest/gtest.h>

#include <random>

using glimra::ui::TextEditHistory;
using Selection = TextEditHistory::Selection;

namespace {

// A tiny editor over a string that records its edits like a text field does.
struct Editor {
    std::string text;
    TextEditHistory history;
    std::int64_t now = 1000; // virtual clock, milliseconds

    explicit Editor(std::string initial)
        : text(std::move(initial))
    {
    }

    // Without `before`, the removed bytes were selected from left to right.
    void edit(std::size_t position, std::size_t removeCount, const std::string& insert,
        std::optional<Selection> before = std::nullopt)
    {
        // Copied before the replace, which destroys the bytes that undo must put back.
        std::string removed = text.substr(position, removeCount);
        text.replace(position, removeCount, insert);
        std::size_t caret = position + insert.size();
        // The end of the removed range in the old text. In a selection the middle number is where
        // selecting began and the outer two are where the caret stands.
        std::size_t end = position + removeCount;
        history.record(position, removed, insert, before.value_or(Selection { end, position, end }), { caret, caret, caret },
            now);
    }
    void type(const std::string& s) { edit(text.size(), 0, s); }
    void backspace()
    {
        std::size_t end = text.size();
        // Nothing is selected before a Backspace, so one offset fills all three places. The text
        // must not be empty: end - 1 would wrap around and substr would throw.
        edit(end - 1, 1, "", Selection { end, end, end });
    }
    bool undo() { return history.undo(text).has_value(); }
    bool redo() { return history.redo(text).has_value(); }
};

} // namespace

// Edits merge by time, place and kind. The wait counts from the previous edit, not from the start
// of the run: in the first case "c" comes 499 ms after "b" but 599 ms after "a" and still joins
// them.
TEST(TextEditHistory, MergeRules)
{
    struct Step {
        std::size_t position, removeCount;
        std::string insert;
        std::int64_t waitMs; // before this step
    };
    struct Case {
        const char* name;
        std::string initial;
        std::vector<Step> steps;
        std::size_t records;
    };
    // In a Backspace run each removal ends where the last one began (5, 4, 3); in a forward-delete
    // run the offset stays at 0. An edit that both removes and inserts stands alone, even when the
    // next letter follows directly.
    const Case cases[] = {
        { "quick typing is one record", "", { { 0, 0, "a", 0 }, { 1, 0, "b", 100 }, { 2, 0, "c", 499 } }, 1 },
        { "a pause of 500 ms starts another", "", { { 0, 0, "a", 0 }, { 1, 0, "b", 100 }, { 2, 0, "c", 500 } }, 2 },
        { "typing elsewhere starts another", "xyz", { { 3, 0, "a", 0 }, { 0, 0, "b", 10 } }, 2 },
        { "a backspace run", "abcdef", { { 5, 1, "", 0 }, { 4, 1, "", 10 }, { 3, 1, "", 10 } }, 1 },
        { "a forward-delete run", "abcdef", { { 0, 1, "", 0 }, { 0, 1, "", 10 }, { 0, 1, "", 10 } }, 1 },
        { "typing over a selection never merges", "abc", { { 0, 3, "x", 0 }, { 1, 0, "y", 10 } }, 2 },
        { "typing then deleting", "", { { 0, 0, "ab", 0 }, { 1, 1, "", 10 } }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(c.initial);
        for (const auto& step : c.steps) {
            editor.now += step.waitMs;
            editor.edit(step.position, step.removeCount, step.insert);
        }
        EXPECT_EQ(editor.history.records().size(), c.records);
    }
}

// Backspace walks left, so each byte goes in front of those collected: "f", "ef", "def", while the
// position falls from 5 to 3. Delete stays at 0 and adds each byte behind.
TEST(TextEditHistory, BackspaceAndDeleteRunsCollectTheirBytes)
{
    Editor back("abcdef");
    back.backspace();
    back.backspace();
    back.backspace();
    ASSERT_EQ(back.history.records().size(), 1u);
    EXPECT_EQ(back.history.records()[0].removed, "def");
    EXPECT_EQ(back.history.records()[0].position, 3u);
    ASSERT_TRUE(back.undo());
    EXPECT_EQ(back.text, "abcdef");

    Editor forward("abcdef");
    for (int i = 0; i < 3; ++i)
        forward.edit(0, 1, "");
    EXPECT_EQ(forward.history.records()[0].removed, "abc");
    EXPECT_EQ(forward.history.records()[0].position, 0u);
}

// The three letters carry the same time and follow one another, so without breakGroup they would
// be one record and the first undo would empty the text.
TEST(TextEditHistory, BreakingTheGroupAndRestoringSelections)
{
    Editor editor("");
    editor.type("a");
    editor.type("b");
    editor.history.breakGroup(); // a caret move
    editor.type("c");
    ASSERT_EQ(editor.history.records().size(), 2u);
    auto selection = editor.history.undo(editor.text);
    ASSERT_TRUE(selection);
    EXPECT_EQ(editor.text, "ab");
    EXPECT_EQ(*selection, (Selection { 2, 2, 2 })); // the state the first record left
    selection = editor.history.undo(editor.text);
    EXPECT_EQ(*selection, (Selection { 0, 0, 0 })); // where the first record began
    EXPECT_FALSE(editor.undo());
}

// The user moves the caret between edits: undo goes back to where the undone
// edit began, not to where the edit before it left the caret, and redo to
// where the redone edit ended.
TEST(TextEditHistory, UndoAndRedoPutTheCaretWhereTheEditWas)
{
    Editor editor("Fix the bug");
    editor.now += 600;
    editor.edit(0, 0, "X", Selection { 0, 0, 0 }); // typed after Home
    editor.now += 600;
    // The X has shifted the text by one byte, so "the" is now at 5 to 8. Redo will leave the caret
    // behind the inserted letter, at 5 + 1 = 6.
    editor.edit(5, 3, "a", Selection { 5, 8, 5 }); // over "the", selected from right to left
    ASSERT_EQ(editor.history.records().size(), 2u);

    EXPECT_EQ(editor.history.undo(editor.text), (Selection { 5, 8, 5 })) << "the replaced text is selected again";
    EXPECT_EQ(editor.text, "XFix the bug");
    EXPECT_EQ(editor.history.undo(editor.text), (Selection { 0, 0, 0 }));
    EXPECT_EQ(editor.text, "Fix the bug");
    EXPECT_EQ(editor.history.redo(editor.text), (Selection { 1, 1, 1 }));
    EXPECT_EQ(editor.text, "XFix the bug");
    EXPECT_EQ(editor.history.redo(editor.text), (Selection { 6, 6, 6 }));
    EXPECT_EQ(editor.text, "XFix a bug");
}

TEST(TextEditHistory, AMergedRunUndoesToWhereItsFirstEditBegan)
{
    // The caret goes 4, 3, 2 and leaves "aef". The merged record keeps the selection from before
    // its first edit, so undo returns to 4 and not to 2.
    Editor back("abcdef");
    for (std::size_t caret = 4; caret > 1; --caret) // Backspace three times from offset 4
        back.edit(caret - 1, 1, "", Selection { caret, caret, caret });
    ASSERT_EQ(back.history.records().size(), 1u);
    EXPECT_EQ(back.history.undo(back.text), (Selection { 4, 4, 4 }));
    EXPECT_EQ(back.text, "abcdef");

    Editor forward("abcdef");
    for (int i = 0; i < 3; ++i) // Delete three times at offset 1
        forward.edit(1, 1, "", Selection { 1, 1, 1 });
    ASSERT_EQ(forward.history.records().size(), 1u);
    EXPECT_EQ(forward.history.undo(forward.text), (Selection { 1, 1, 1 }));
    EXPECT_EQ(forward.text, "abcdef");
}

TEST(TextEditHistory, TypingOverASelectionThenMoreTyping)
{
    Editor editor("old");
    editor.edit(0, 3, "n"); // replaces the selected word
    editor.now += 100;
    editor.type("ew");
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.text, "n");
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.text, "old");
}

// After the undo, "b" waits for a redo; typing "c" takes its place. An index equal to the number
// of records means that nothing is left to redo.
TEST(TextEditHistory, NewEditDropsTheRedoTail)
{
    Editor editor("");
    editor.type("a");
    editor.now += 600;
    editor.type("b");
    ASSERT_TRUE(editor.undo());
    editor.now += 600;
    editor.type("c");
    EXPECT_FALSE(editor.redo());
    EXPECT_EQ(editor.text, "ac");
    EXPECT_EQ(editor.history.index(), editor.history.records().size());
}

TEST(TextEditHistory, KeepsTheLatestTwoHundredRecords)
{
    Editor editor("");
    for (int i = 0; i < 201; ++i) {
        // Longer than a merge allows, so each letter becomes a record and the 201st pushes out the
        // first.
        editor.now += 600;
        editor.type(std::string(1, char('a' + i % 26)));
    }
    EXPECT_EQ(editor.history.records().size(), 200u);
    std::optional<Selection> last;
    int undone = 0;
    while (auto selection = editor.history.undo(editor.text)) {
        last = selection;
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    EXPECT_EQ(editor.text, "a"); // the first, dropped edit stays
    EXPECT_EQ(*last, (Selection { 1, 1, 1 })); // where the oldest kept edit began
}

// The record says that "abc" stands at 0, which the text "x" cannot satisfy. Undo then leaves the
// text alone and drops the records.
TEST(TextEditHistory, RecordThatNoLongerFitsTheTextEndsTheHistory)
{
    Editor editor("");
    editor.type("abc");
    editor.text = "x"; // changed behind the history's back, as a programmatic set does
    EXPECT_FALSE(editor.undo());
    EXPECT_EQ(editor.text, "x");
    EXPECT_TRUE(editor.history.records().empty());
}

TEST(TextEditHistory, UndoingEverythingGivesTheOriginalAndRedoingTheFinal)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Editor editor("seed text");
        const std::string original = editor.text;
        const std::string alphabet[] = { "a", "b", " ", "\xC3\xA9", "\xE2\x82\xAC", "xy" };
        // At most 59 edits, under the limit of 200 records; past it the oldest would be dropped
        // and undo could not reach the original.
        int edits = int(random() % 60);
        for (int i = 0; i < edits; ++i) {
            editor.now += (random() % 3 == 0) ? 700 : 50; // mixes merged runs and separate records
            std::size_t size = editor.text.size();
            // Offsets count bytes and may fall inside a multi-byte character, which the history
            // must restore just the same.
            std::size_t position = size ? random() % (size + 1) : 0;
            std::size_t removeCount = random() % 3 == 0 ? std::min<std::size_t>(size - position, random() % 4) : 0;
            std::string insert = random() % 3 == 0 ? "" : alphabet[random() % std::size(alphabet)];
            if (random() % 5 == 0)
                editor.history.breakGroup();
            editor.edit(position, removeCount, insert);
        }
        const std::string final = editor.text;
        while (editor.undo()) {
        }
        EXPECT_EQ(editor.text, original);
        while (editor.redo()) {
        }
        EXPECT_EQ(editor.text, final);
    }
}
