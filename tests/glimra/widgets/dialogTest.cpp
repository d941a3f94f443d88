#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/dialog.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/pushButton.h"

#include <functional>
#include <string>
#include <vector>

using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

class DialogTest : public vantor::test::WidgetFixture {
protected:
    /** The newest window: the dialog a modal run just opened. */
    Window* newestWindow() const { return app.windows().back(); }
    /** Runs `step` from the dialog's nested loop, once it is up. */
    void whileRunning(std::function<void()> step) { app.post(std::move(step)); }
};

} // namespace

TEST_F(DialogTest, ExecReturnsTheResultOverADisabledParent)
{
    EventLog log;
    auto* target = add(std::make_unique<RecordingWidget>("parent", log, Rect { 0, 0, 800, 600 }));
    (void)target;
    Dialog dialog(&window, { 100, 100, 400, 300 }, "Ask", 0);
    EXPECT_EQ(OffscreenApplication::windowOf(dialog).ownerWindow(), window.impl());

    std::vector<std::string> seen;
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
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(DialogTest, TheCloseButtonRejects)
{
    Dialog dialog(&window, { 100, 100, 400, 300 }, "Ask", 0);
    dialog.done(1); // outside a run: only stored, replaced by the run's result
    whileRunning([&] { OffscreenApplication::windowOf(dialog).requestClose(); });
    EXPECT_EQ(dialog.exec(), 0);
}

TEST_F(DialogTest, ApplicationModalDialogsDisableEveryOtherWindow)
{
    Window other({ 900, 0, 200, 200 }, "other");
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
            whileRunning([&, i] {
                auto* box = static_cast<MessageBox*>(newestWindow());
                ASSERT_EQ(box->buttons().size(), c.labels.size());
                PushButton* button = box->buttons()[i];
                EXPECT_EQ(button->text(), c.labels[i]);
                EXPECT_EQ(button->geometry(), Rect::fromXYWH(c.firstLeft + 90 * int(i), 130, 80, 30));
                const Point centre = button->geometry().topLeft() + Point { 40, 15 };
                OffscreenApplication::windowOf(*box).pressMouse(centre);
                OffscreenApplication::windowOf(*box).releaseMouse(centre);
            });
            EXPECT_EQ(MessageBox::showModal(&window, "Question", "Go on?", c.buttons), c.results[i]);
        }
    }
    whileRunning([&] { OffscreenApplication::windowOf(*newestWindow()).requestClose(); });
    EXPECT_EQ(MessageBox::showModal(&window, "Question", "Go on?", MessageBox::Buttons::YesNo), 0);
}

TEST_F(DialogTest, MessageBoxesAreCentredOnTheirParent)
{
    struct Case {
        Rect parent;
        Rect box;
    };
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

TEST_F(DialogTest, MessagesWrapAtSpacesAndDropCarriageReturns)
{
    // Black text on the light dialog style; count the text lines by their ink.
    const auto inkRows = [&](const std::string& text) {
        std::vector<int> rows;
        whileRunning([&] {
            auto* box = static_cast<MessageBox*>(newestWindow());
            box->update();
            app.offscreen().processPending();
            const auto picture = OffscreenApplication::windowOf(*box).picture();
            bool inLine = false;
            for (int y = 0; y < 125; ++y) {
                bool ink = false;
                for (int x = 30; x < 370 && !ink; ++x)
                    ink = picture.pixel(x, y) == 0xff000000u || (picture.pixel(x, y) & 0xff) < 0x60;
                if (ink && !inLine)
                    rows.push_back(y);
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
    EXPECT_EQ(inkRows(std::string(60, 'W')).size(), 1u); // one word overflows rather than breaks
}
