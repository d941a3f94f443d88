// Pictures of the conflict resolution page in the main window, light and
// dark, written into the build folder's "pictures" for a reviewer to look at.

#include "tests/desktop/conflicts/conflictPageFixture.h"

namespace fs = std::filesystem;
using namespace vantor::test;

namespace {

class ConflictPagePictureTest : public ConflictPageFixture { };

} // namespace

TEST_F(ConflictPagePictureTest, WritesLightAndDarkPicturesOfThePage)
{
    const fs::path directory = fs::current_path() / "pictures";
    const auto repo = makeConflictedRepo();
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        settings->setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
        vantor::desktop::loadAppearanceSettings(*settings);
        makeWindow();
        openPage(repo);
        clickBar("Use left"); // one conflict decided, one open
        clickBar("Next ›");
        const auto written = app.offscreen().writePictures(directory, std::string("conflicts-") + (dark ? "dark" : "light"));
        EXPECT_FALSE(written.empty());
        pick("image.png");
        ASSERT_TRUE(runUntil([&] { return page()->isShowingWholeSides(); }));
        const auto binary
            = app.offscreen().writePictures(directory, std::string("conflicts-binary-") + (dark ? "dark" : "light"));
        EXPECT_FALSE(binary.empty());
    }
}

TEST_F(ConflictPagePictureTest, WritesPicturesInTheDefaultAndTheLeastWindow)
{
    // Where the bar's buttons no longer fit one line they wrap onto the next, whole.
    const fs::path directory = fs::current_path() / "pictures";
    const auto repo = makeConflictedRepo();
    for (bool dark : { false, true }) {
        settings->setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
        vantor::desktop::loadAppearanceSettings(*settings);
        for (const glimra::ui::Size size : { glimra::ui::Size { 1080, 675 }, vantor::desktop::MainWindow::leastSize }) {
            const std::string name = "conflicts-" + std::to_string(size.width) + "x" + std::to_string(size.height) + "-"
                + (dark ? "dark" : "light");
            SCOPED_TRACE(name);
            makeWindow();
            window->setGeometry(glimra::ui::Rect::fromPointSize({ 0, 0 }, size));
            openPage(repo);
            EXPECT_FALSE(app.offscreen().writePictures(directory, name).empty());
            pick("image.png");
            ASSERT_TRUE(runUntil([&] { return page()->isShowingWholeSides(); }));
            EXPECT_FALSE(app.offscreen().writePictures(directory, name + "-binary").empty());
        }
    }
}
