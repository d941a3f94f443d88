// The conflict page's file list on the offscreen backend: which points are
// rows, and which row each key moves to.

#include "desktop/conflicts/conflictFileList.h"

#include "tests/desktop/kit/kitFixture.h"

#include <string>
#include <vector>

using namespace vantor::desktop;

namespace {

class ConflictFileListTest : public vantor::test::KitFixture {
protected:
    ConflictFileList* makeList(int rows)
    {
        std::vector<ConflictFileRow> entries;
        for (int i = 0; i < rows; ++i)
            entries.push_back({ "file" + std::to_string(i) + ".txt", i % 2 == 0 });
        auto* list = place(std::make_unique<ConflictFileList>(std::move(entries)), { 0, 0, 300, 600 });
        list->fileSelected.connect([this](std::string path) { selected.push_back(path); });
        return list;
    }
    std::vector<std::string> selected;
};

} // namespace

TEST_F(ConflictFileListTest, OnlyARowTakesAClickNotTheGapsBetweenRows)
{
    ConflictFileList* list = makeList(3);
    for (int y : { 2, 5, 36, 37, 100 }) // above the first row, the gaps, below the last row
        click({ 50, y });
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(list->selectedIndex(), -1);

    click({ 50, 38 }); // the top of row 1
    click({ 50, 60 }); // the same row again: no second signal
    EXPECT_EQ(selected, (std::vector<std::string> { "file1.txt" }));
    EXPECT_TRUE(list->hasFocus());
}

TEST_F(ConflictFileListTest, KeysMoveTheSelectionByRowAndByPage)
{
    struct Case {
        const char* name;
        int start; // -1: nothing selected
        Key key;
        int expected;
    };
    const Case cases[] = {
        { "down with nothing selected", -1, Key::Down, 1 },
        { "up with nothing selected", -1, Key::Up, 0 },
        { "down at the end stays", 19, Key::Down, 19 },
        { "home", 7, Key::Home, 0 },
        { "end", 3, Key::End, 19 },
        { "page down without a scroll view moves ten", 2, Key::PageDown, 12 },
        { "page up stops at the top", 4, Key::PageUp, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConflictFileList* list = makeList(20);
        if (c.start >= 0)
            list->setSelectedPath("file" + std::to_string(c.start) + ".txt");
        list->setFocus(true);
        key(c.key);
        EXPECT_EQ(list->selectedIndex(), c.expected);
        window.removeChild(list);
    }
}
