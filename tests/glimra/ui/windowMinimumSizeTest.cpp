// A window's least size on the offscreen backend, which holds the window to it
// as a window manager does: the user's resize, the program's setGeometry and
// a minimum set above the current size all end at least that large.

#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;

TEST(WindowMinimumSize, NoResizeMakesTheWindowSmallerThanItsMinimum)
{
    enum class How { userResize, setGeometry };
    struct Case {
        const char* name;
        How how;
        Size asked;
        Size expected;
    };
    const Case cases[] = {
        { "the user drags it smaller", How::userResize, { 200, 100 }, { 300, 200 } },
        { "narrower only", How::userResize, { 250, 260 }, { 300, 260 } },
        { "lower only", How::userResize, { 350, 150 }, { 350, 200 } },
        { "the program asks for less", How::setGeometry, { 120, 80 }, { 300, 200 } },
        { "a size above it is kept", How::setGeometry, { 500, 400 }, { 500, 400 } },
        { "exactly the minimum", How::userResize, { 300, 200 }, { 300, 200 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffscreenApplication app;
        Window window({ 40, 30, 440, 330 }, "least");
        window.setVisible(true);
        window.setMinimumSize({ 300, 200 });
        EXPECT_EQ(window.minimumSize(), (Size { 300, 200 }));
        auto& native = OffscreenApplication::windowOf(window);
        if (c.how == How::userResize)
            native.resizeTo(c.asked);
        else
            window.setGeometry(Rect::fromPointSize({ 10, 20 }, c.asked));
        app.offscreen().processPending();

        EXPECT_EQ(window.size(), c.expected);
        EXPECT_EQ(native.rect().size(), c.expected);
        EXPECT_EQ(native.picture().width(), c.expected.width) << "the next frame is drawn at that size";
        EXPECT_EQ(native.picture().height(), c.expected.height);
        if (c.how == How::setGeometry) {
            EXPECT_EQ(window.geometry().topLeft(), (Point { 10, 20 })) << "the move is kept";
        }
    }
}

TEST(WindowMinimumSize, AMinimumAboveTheWindowsSizeGrowsIt)
{
    OffscreenApplication app;
    Window window({ 0, 0, 400, 300 }, "grows");
    window.setVisible(true);
    auto& native = OffscreenApplication::windowOf(window);

    window.setMinimumSize({ 500, 250 });
    app.offscreen().processPending();
    EXPECT_EQ(window.size(), (Size { 500, 300 })) << "only as far as the minimum asks";
    EXPECT_EQ(native.picture().width(), 500);

    // A lower minimum leaves the window as it is and lets it shrink to it again.
    window.setMinimumSize({ 200, 100 });
    native.resizeTo({ 220, 120 });
    app.offscreen().processPending();
    EXPECT_EQ(window.size(), (Size { 220, 120 }));
}
