/*
 * Drives a resizable panel with the pointer and checks which points belong to its edges, how a
 * drag changes its size and what happens when its content is replaced. The content widget logs the
 * events it receives, so an empty log means the panel kept them, and `sizes` collects the sizes
 * the panel signals. edgeAt takes panel coordinates, while clicks and moves use window
 * coordinates, offset by (200, 100).
 */
#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/cursorShape.h"
#include "glimra/ui/resizablePanel.h"

#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

// A 300 × 200 panel at (200, 100) holding a recording content widget.
class PanelTest : public vantor::test::WidgetFixture {
protected:
    PanelTest()
    {
        panel = add(std::make_unique<ResizablePanel>(Rect { 200, 100, 500, 300 }));
        // The cast relies on setContent returning the very widget it was given. The panel owns it;
        // `content` must not be used once it is replaced.
        content = static_cast<RecordingWidget*>(panel->setContent(std::make_unique<RecordingWidget>("content", log)));
        panel->resized.connect([this](Size size) { sizes.push_back(size); });
    }

    EventLog log;
    ResizablePanel* panel = nullptr;
    RecordingWidget* content = nullptr;
    std::vector<Size> sizes;
};

} // namespace

TEST_F(PanelTest, EdgeBandsBelongToThePanel)
{
    EXPECT_EQ(content->geometry(), (Rect { 0, 0, 300, 200 }));
    struct Case {
        int edges;
        Point point;
        int edge;
    };
    // A band reaches 8 px in from its edge, with that pixel included: x up to 8 on the left, from
    // 300 - 8 = 292 on the right, and y from 200 - 8 = 192 at the bottom. Edges that are not
    // enabled have no band.
    const Case cases[] = {
        { ResizablePanel::Left, { 8, 100 }, ResizablePanel::Left },
        { ResizablePanel::Left, { 9, 100 }, 0 },
        { ResizablePanel::Right, { 292, 100 }, ResizablePanel::Right },
        { ResizablePanel::Right, { 291, 100 }, 0 },
        { ResizablePanel::Left | ResizablePanel::Top, { 2, 2 }, ResizablePanel::Left }, // a corner is horizontal
        { ResizablePanel::Bottom, { 100, 192 }, ResizablePanel::Bottom },
        { 0, { 2, 2 }, 0 },
    };
    for (const auto& c : cases) {
        panel->setResizableEdges(c.edges);
        EXPECT_EQ(panel->edgeAt(c.point), c.edge) << c.point.x << "," << c.point.y;
    }

    panel->setResizableEdges(ResizablePanel::Left);
    click({ 200 + 8, 150 });
    EXPECT_TRUE(log.empty());
    click({ 200 + 9, 150 });
    EXPECT_EQ(log.front(), "content:press(9,50)");
}

TEST_F(PanelTest, DraggingAnEdgeResizesWithinTheBounds)
{
    panel->setResizableEdges(ResizablePanel::Left);
    panel->minWidth = 200;
    panel->maxWidth = 700;
    move({ 202, 150 });
    EXPECT_EQ(native().cursor(), CursorShape::ResizeWestEast);
    press({ 202, 150 });
    // The width is 300 plus the distance moved left of the press at 202: x 152 gives 350 and x 192
    // gives 310. At x 600 it would be -98, so minWidth holds it at 200.
    move({ 152, 150 }); // 50 to the left widens by 50; the left edge stays until a layout moves it
    EXPECT_EQ(panel->geometry(), (Rect { 200, 100, 550, 300 }));
    EXPECT_EQ(content->geometry(), (Rect { 0, 0, 350, 200 }));
    move({ 600, 150 }); // far right: stops at the minimum
    EXPECT_EQ(panel->width(), 200);
    move({ 610, 150 }); // still the minimum: no signal
    move({ 192, 150 }); // back at once: each step counts from the press
    EXPECT_EQ(panel->width(), 310);
    release({ 192, 150 });
    // Four moves give three signals, as the one to 610 left the width at 200.
    EXPECT_EQ(sizes, (std::vector<Size> { { 350, 200 }, { 200, 200 }, { 310, 200 } }));
    EXPECT_EQ(panel->preferredSize(), (Size { 310, 200 }));
}

TEST_F(PanelTest, ReplacingTheContentMovesTheHoverReset)
{
    panel->setResizableEdges(ResizablePanel::Right);
    EventLog other;
    panel->setContent(std::make_unique<RecordingWidget>("second", other));
    // The old content must be gone from the children, not merely covered by the new one.
    EXPECT_EQ(panel->children().size(), 1u);
    // x 495 is 295 inside the panel, within the right band that starts at 292.
    move({ 495, 150 });
    EXPECT_EQ(native().cursor(), CursorShape::ResizeWestEast);
    move({ 400, 150 }); // entering the new content resets the cursor
    EXPECT_EQ(native().cursor(), CursorShape::Arrow);
    EXPECT_EQ(other.front(), "second:enter(200,50)");
    // Null is accepted and leaves the panel with no content.
    EXPECT_EQ(panel->setContent(nullptr), nullptr);
    EXPECT_TRUE(panel->children().empty());
}
