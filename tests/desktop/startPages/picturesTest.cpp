// Writes the welcome, open, clone and new-repository pages and the first-run
// dialog, in a light and a dark palette, as PNG files into the build folder's
// "pictures" (for a reviewer to look at; nothing is compared byte for byte).

#include "tests/desktop/startPages/startPagesFixture.h"

#include "desktop/firstRun/firstRunDialog.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/theme.h"
#include "desktop/startPages/currentIdentityCard.h"

#include <iostream>
#include <thread>

using vantor::desktop::FirstRunDialog;
using vantor::test::StartPagesFixture;
namespace fs = std::filesystem;

namespace {

struct Variant {
    const char* palette;
    const char* suffix;
};
constexpr Variant variants[] = { { "tideMinimal", "light" }, { "consoleDeep", "dark" } };

class PicturesTest : public StartPagesFixture {
protected:
    void selectPalette(const std::string& variant)
    {
        vantor::desktop::selectAppearance(variant, vantor::desktop::accentColorFor("sky"));
        app.setTheme(std::make_shared<vantor::desktop::Theme>(vantor::desktop::currentPalette()));
    }
    /** A new main window in that palette: pages take their colours when they are built. */
    void usePalette(const std::string& variant)
    {
        selectPalette(variant);
        makeWindow();
        window->setGeometry({ 0, 0, 1100, 1240 });
        app.offscreen().processPending();
    }
    void write(const glimra::gfx::Bitmap& picture, const std::string& file)
    {
        ASSERT_FALSE(picture.isEmpty());
        const fs::path folder = fs::current_path() / "pictures";
        fs::create_directories(folder);
        EXPECT_TRUE(picture.writePng((folder / file).string()));
        std::cout << "picture: " << (folder / file).string() << '\n';
    }
    glimra::gfx::Bitmap shot()
    {
        app.offscreen().processPending();
        return native().picture();
    }
};

} // namespace

TEST_F(PicturesTest, WritesEachPageLightAndDark)
{
    const fs::path repo = sandbox.makeRepo("vantor-desktop");
    std::vector<vantor::RecentRepository> recent;
    const char* names[] = { "glimra", "notes", "vantor-desktop" };
    for (std::size_t i = 0; i < 3; ++i)
        recent.push_back({ std::nullopt, names[i], i == 1 ? "origin" : "", (sandbox.root() / names[i]).string(),
                           i == 2 ? "just now" : "2026-12-1" + std::to_string(i) + " 09:4" + std::to_string(i) });
    settings->replaceRecentRepositories(recent);

    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.palette);
        settings->replaceGitConfig({ { "user.name", "Ann Lee" }, { "user.email", "ann@example.org" } });
        // The clone and new-repository pages show the identity git answers with.
        sandbox.git(sandbox.root(), { "config", "--global", "user.name", "Ann Lee" });
        sandbox.git(sandbox.root(), { "config", "--global", "user.email", "ann@example.org" });
        usePalette(variant.palette);
        window->showMainPage();
        write(shot(), std::string("welcome-") + variant.suffix + ".png");

        window->showOpenRepositoryPage();
        enter(openPage().pathField(), repo.string());
        advance(600);
        write(shot(), std::string("open-") + variant.suffix + ".png");

        window->showCloneRepositoryPage();
        enter(clonePage().urlField(), "https://example.org/team/tool.git");
        enter(clonePage().destination().parentField(), sandbox.root().string());
        settle([&] { return !clonePage().destination().status().text().empty() && !clonePage().identityCard()->isReading(); });
        write(shot(), std::string("clone-") + variant.suffix + ".png");

        window->showNewRepositoryPage();
        enter(newPage().destination().parentField(), sandbox.root().string());
        enter(newPage().nameField(), "fresh-project");
        enter(newPage().descriptionField(), "A small command-line tool");
        settle([&] { return !newPage().status().text().empty() && !newPage().identityCard()->isReading(); });
        write(shot(), std::string("new-") + variant.suffix + ".png");

        {
            HeldWorkers held(pool); // the creation waits for a worker: the form shows it running
            newPage().startCreate();
            ASSERT_TRUE(drainPathChecks());
            write(shot(), std::string("new-creating-") + variant.suffix + ".png");
        }
        ASSERT_TRUE(runUntil([&] { return !newPage().isCreating(); }));
        fs::remove_all(sandbox.root() / "fresh-project"); // free again for the next palette
    }
}

TEST_F(PicturesTest, WritesTheFirstRunDialogLightAndDark)
{
    // The dialog takes its colours when it is built; the main window under it stays as it is,
    // then is placed as the client opens it on an 800 x 600 screen under a desktop's panel.
    for (const bool smallScreen : { false, true }) {
        if (smallScreen) {
            app.offscreen().setPrimaryScreenSize({ 800, 600 });
            app.offscreen().setPrimaryPanelHeight(28);
            ASSERT_TRUE(window->placeOnScreen(std::nullopt));
            app.offscreen().processPending();
        }
        for (const Variant& variant : variants) {
            SCOPED_TRACE(variant.palette);
            selectPalette(variant.palette);
            auto poll = std::make_shared<std::function<void()>>();
            int turnsSinceDone = 0;
            *poll = [&, poll] {
                auto* dialog = dynamic_cast<FirstRunDialog*>(app.windows().back());
                // A few loop turns after the last probe, so the frame shows the finished dialog.
                if (dialog && dialog->probeState(9) == FirstRunDialog::ProbeState::done && ++turnsSinceDone > 3) {
                    write(glimra::ui::offscreen::OffscreenApplication::windowOf(*dialog).picture(),
                          std::string("first-run-") + (smallScreen ? "800x600-" : "") + variant.suffix + ".png");
                    dialog->proceed();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                app.post(*poll);
            };
            app.post(*poll);
            window->runFirstRun();
            *poll = nullptr;
            EXPECT_GT(turnsSinceDone, 3) << "the dialog ran to its end";
        }
    }
}
