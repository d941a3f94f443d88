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
