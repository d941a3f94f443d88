#include "tests/smoke/xvfbSession.h"
#include "foundation/settingsStore.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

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

double largestColourShare(const vantor::testing::Screenshot& shot)
{
    std::unordered_map<std::uint32_t, std::size_t> counts;
    std::size_t largest = 0;
    for (std::uint32_t pixel : shot.pixels)
        largest = std::max(largest, ++counts[pixel]);
    return shot.pixels.empty() ? 1 : static_cast<double>(largest) / static_cast<double>(shot.pixels.size());
}

} // namespace

TEST(ClientSmoke, OpensItsMainWindowAndQuitsWithControlQ)
{
    vantor::testing::GitSandbox sandbox;
    const auto repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    {
        // A user who has run the client before: no first-run setup, one recent repository.
        vantor::SettingsStore settings(sandbox.path("data") / "vantor" / "vantor.db");
        settings.setFirstRunComplete(true);
        settings.replaceRecentRepositories({ { std::nullopt, "project", "", repo.string(), "2026-01-01T00:00:00Z" } });
    }
    XvfbSession x(sandbox.root());
    auto client = x.start({ vantorExecutable().string() },
        { "XDG_DATA_HOME=" + sandbox.path("data").string(), "VANTOR_COLOR_MODE=dark" });

    auto window = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(window) << client->err();
    // The window can be found a moment before its first frame arrives: look again
    // (each look is a whole xwd run) until a painted frame shows, for a bounded number of looks.
    std::optional<vantor::testing::Screenshot> shot;
    for (int look = 0; look < 50; ++look) {
        shot = x.screenshot(*window);
        ASSERT_TRUE(shot) << x.lastError << "\nclient: " << client->err() << " exit " << client->wait(std::chrono::seconds(5));
        if (largestColourShare(*shot) < 0.95)
            break;
    }
    EXPECT_EQ(shot->width, 960); // three quarters of the 1280x800 screen
    EXPECT_EQ(shot->height, 600);
    // Menu bar, toolbar and page: more than one surface colour, and not the black of an unpainted window.
    EXPECT_LT(largestColourShare(*shot), 0.95) << "the window shows more than a blank surface";
    EXPECT_LT(shareOf(*shot, 0x000000), 0.5);

    ASSERT_TRUE(x.pressKeys(*window, "ctrl+q"));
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
