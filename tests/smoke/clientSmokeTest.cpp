#include "tests/smoke/xvfbSession.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

using vantor::testing::XvfbSession;

namespace {

std::filesystem::path vantorExecutable()
{
    // The test programs and vantor are built into the same folder.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vantor";
}

double shareOf(const vantor::testing::Screenshot& shot, std::uint32_t rgb)
{
    std::size_t matching = 0;
    for (std::uint32_t pixel : shot.pixels)
        matching += pixel == rgb;
    return shot.pixels.empty() ? 0 : static_cast<double>(matching) / static_cast<double>(shot.pixels.size());
}

} // namespace

TEST(ClientSmoke, OpensAPaintedWindowAndQuitsFromTheKeyboard)
{
    vantor::testing::GitSandbox sandbox;
    XvfbSession x(sandbox.root());
    // Dark: the dark scheme's window colour (0x10151c) cannot be mistaken for a window nobody painted (black).
    auto client = x.start({ vantorExecutable().string() },
        { "XDG_DATA_HOME=" + sandbox.path("data").string(), "VANTOR_COLOR_MODE=dark" });

    auto window = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(window) << client->err();
    // The window can be found a moment before its first frame arrives: look again
    // (each look is a whole xwd run) until the painted frame shows, for a bounded number of looks.
    std::optional<vantor::testing::Screenshot> shot;
    for (int look = 0; look < 50; ++look) {
        shot = x.screenshot(*window);
        ASSERT_TRUE(shot) << x.lastError << "\nclient: " << client->err() << " exit " << client->wait(std::chrono::seconds(5));
        if (shareOf(*shot, 0x10151c) > 0.99)
            break;
    }
    EXPECT_EQ(shot->width, 960); // three quarters of the 1280x800 screen
    EXPECT_EQ(shot->height, 600);
    EXPECT_GT(shareOf(*shot, 0x10151c), 0.99) << "the window shows what the client painted";

    ASSERT_TRUE(x.pressKeys(*window, "alt+F4"));
    EXPECT_EQ(client->wait(), 0) << client->err();
    EXPECT_EQ(client->err(), "");
}

TEST(ClientSmoke, WithoutADisplayItSaysSoAndFails)
{
    vantor::testing::GitSandbox sandbox;
    auto result = vantor::testing::runProcess({ vantorExecutable().string() }, sandbox.root(),
        { "DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME=" + sandbox.path("data").string() });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.starts_with("Error: cannot open a display")) << result.err;
}
