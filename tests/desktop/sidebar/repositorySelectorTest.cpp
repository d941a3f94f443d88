// The header's repository selector in the real main window: a recent
// repository whose name and path are longer than its list is wide shows cut
// short with an ellipsis, as painted, not run into the list's edge.

#include "tests/desktop/sidebar/sidebarFixture.h"

#include "glimra/ui/select.h"
#include "glimra/ui/selectDropdown.h"
#include "tests/support/paintedInk.h"

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

class RepositorySelectorTest : public SidebarFixture { };

TEST_F(RepositorySelectorTest, ALongRepositoryEntryEndsInAnEllipsisInsideTheList)
{
    const fs::path repo = sandbox.makeRepo("a-repository-whose-folder-name-is-longer-than-the-sidebar");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    glimra::ui::Select& select = *sidebar().repositorySelect();
    ASSERT_EQ(select.itemCount(), 1u);
    ASSERT_TRUE(select.itemText(0).starts_with("a-repository-")) << select.itemText(0);

    click(centreOf(select));
    ASSERT_TRUE(select.isOpen());
    const glimra::ui::SelectDropdown* list = select.dropdown();
    ASSERT_NE(list, nullptr);
    app.offscreen().processPending();
    const glimra::gfx::Bitmap frame = native().picture();

    // The row's text, right of the check mark, inside the list's border.
    const auto& style = *select.style();
    const glimra::ui::Rect box = list->geometry(); // a popup's geometry is in window coordinates
    const glimra::ui::Rect band { box.left + int(style.paddingX) + 20, box.top + 2, box.right - 2,
        box.top + int(style.itemHeight) - 2 };
    const auto ink = testing::inkRuns(frame, band, { testing::commonestColour(frame, band) });
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.back().right, box.right - int(style.paddingX)) << "the text ends inside the row's padding";
    EXPECT_TRUE(testing::endsInDots(ink));
}

} // namespace
} // namespace vantor::test
