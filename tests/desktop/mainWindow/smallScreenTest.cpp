// The main window on screens of every size: it opens wholly on the part of the
// screen the desktop leaves to windows, never asks for more than that part,
// and on a small screen every control can still be reached. Pictures of the
// window on an 800 x 600 screen, light and dark, go into the build folder.

#include "tests/desktop/changes/changesFixture.h"
#include "tests/desktop/mainWindow/widgetSearch.h"

#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace vantor::desktop;
using glimra::ui::Rect;
using glimra::ui::Size;

namespace vantor::test {
namespace {

constexpr int panelHeight = 28; // a desktop's top bar

class SmallScreenTest : public ChangesFixture {
protected:
    void useScreen(Size size, int panel)
    {
        app.offscreen().setDisplays({ Rect::fromPointSize({}, size) });
        app.offscreen().setPrimaryPanelHeight(panel);
    }

    /** The window as the client opens it: made, placed, shown. */
    void openWindow(std::optional<Rect> stored = std::nullopt)
    {
        makeWindow();
        ASSERT_TRUE(window->placeOnScreen(stored));
        app.offscreen().processPending();
    }

    /** A repository with two files staged and two changed: the lists, the commit card, the diff. */
    fs::path makeChanges()
    {
        const fs::path repo = sandbox.makeRepo("project");
        for (const char* name : { "src/app.cpp", "src/view.cpp" })
            sandbox.writeFile(repo, name, "// code\n");
        sandbox.commitAll(repo, "first");
        for (const char* name : { "src/app.cpp", "src/view.cpp" })
            sandbox.writeFile(repo, name, "// code\nint x;\n");
        for (const char* name : { "docs/a.md", "docs/b.md" }) {
            sandbox.writeFile(repo, name, "note\n");
            sandbox.git(repo, { "add", name });
        }
        return repo;
    }

    /**
     * Those of the named buttons that are missing or that do not show whole
     * in the window once the user has scrolled down to them, each with where
     * it is: none waits to be scrolled to sideways.
     */
    std::string unreachable(glimra::ui::Widget& page, const std::vector<std::string>& names)
    {
        app.offscreen().processPending();
        std::ostringstream out;
        for (const std::string& name : names) {
            glimra::ui::Button* button = findButton(page, name);
            if (!button) {
                out << '"' << name << "\" missing; ";
                continue;
            }
            const Rect shown = reachableRect(*button, ScrollsToReach::down);
            if (shown.size() != button->size() || button->width() < button->preferredSize().width)
                out << '"' << name << "\" at " << button->windowPosition().x << "," << button->windowPosition().y
                    << " is " << button->width() << " x " << button->height() << ", shows " << shown.width() << " x "
                    << shown.height() << "; ";
        }
        return out.str();
    }

    void writePicture(const std::string& name)
    {
        app.offscreen().processPending();
        const fs::path file = fs::current_path() / "pictures" / (name + ".png");
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(native().picture().writePng(file.string()));
        std::cout << "picture: " << file.string() << '\n';
    }
};

TEST_F(SmallScreenTest, TheWindowOpensWhollyOnThePartOfTheScreenLeftToWindows)
{
    struct Case {
        const char* name;
        Size screen;
        int panel;
        std::optional<Rect> stored;
        Rect expected;
    };
    const Size least = MainWindow::leastSize;
    const Case cases[] = {
        { "three quarters of a large screen, centred", { 1440, 900 }, 0, std::nullopt, Rect::fromXYWH(180, 112, 1080, 675) },
        // Three quarters would be smaller than the least size: the least, centred, kept below the panel.
        { "an 800 x 600 screen under a panel", { 800, 600 }, panelHeight, std::nullopt,
          Rect::fromXYWH(0, (600 - least.height) / 2, 800, least.height) },
        { "a 640 x 480 screen under a panel", { 640, 480 }, panelHeight, std::nullopt, Rect::fromXYWH(0, 28, 640, 452) },
        { "a stored place on the screen stays", { 1440, 900 }, 0, Rect::fromXYWH(100, 90, 900, 600), Rect::fromXYWH(100, 90, 900, 600) },
        { "a stored place off the screen comes back onto it", { 1440, 900 }, 0, Rect::fromXYWH(-2000, 90, 900, 600),
          Rect::fromXYWH(0, 90, 900, 600) },
        { "a stored size larger than the screen is cut to it", { 800, 600 }, panelHeight, Rect::fromXYWH(300, 200, 1200, 800),
          Rect::fromXYWH(0, 28, 800, 572) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useScreen(c.screen, c.panel);
        openWindow(c.stored);
        EXPECT_EQ(window->geometry(), c.expected);
        const Rect usable = app.displayBoundsAt({});
        EXPECT_EQ(window->geometry().intersected(usable), window->geometry()) << "no part of it lies off the screen";
    }
}

TEST_F(SmallScreenTest, TheLeastSizeNeverExceedsThePartOfTheScreenLeftToWindows)
{
    const Size least = MainWindow::leastSize;
    // A small screen beside a large one.
    app.offscreen().setDisplays({ Rect::fromXYWH(0, 0, 800, 600), Rect::fromXYWH(800, 0, 1920, 1080) });
    app.offscreen().setPrimaryPanelHeight(panelHeight);
    openWindow();
    EXPECT_EQ(window->minimumSize(), (Size { 800, least.height }));
    native().resizeTo({ 600, 400 }); // dragged smaller
    app.offscreen().processPending();
    EXPECT_EQ(window->size(), (Size { 800, least.height })) << "the whole screen's width, no more";

    window->setGeometry(Rect::fromXYWH(900, 100, 800, 600)); // onto the large screen
    app.offscreen().processPending();
    EXPECT_EQ(window->minimumSize(), least);
    EXPECT_EQ(window->size(), (Size { least.width, 600 }));

    window->setGeometry(Rect::fromXYWH(0, 28, 800, 480)); // back
    app.offscreen().processPending();
    EXPECT_EQ(window->minimumSize(), (Size { 800, least.height }));
    EXPECT_EQ(window->geometry(), Rect::fromXYWH(0, 28, 800, least.height));
}

// On an 800 x 600 screen the buttons at the window's right edge were off the
// screen: the window, at least 850 px wide, could not fit. Then the window fit
// the screen, but laid its body out 850 px wide and scrolled it sideways,
// "Stage all" and "Unstage all" out of sight: the body is laid out at the
// window's width.
TEST_F(SmallScreenTest, OnAnEightHundredBySixHundredScreenEveryControlCanBeReached)
{
    const fs::path repo = makeChanges();
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        settings->setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
        vantor::desktop::loadAppearanceSettings(*settings);
        useScreen({ 800, 600 }, panelHeight);
        openWindow();
        const Rect usable = app.displayBoundsAt({});
        ASSERT_EQ(window->geometry().intersected(usable), window->geometry()) << "the window lies on the screen";
        const std::string suffix = dark ? "-dark" : "-light";

        window->showOpenRepositoryPage();
        writePicture("smallScreen-open" + suffix);
        EXPECT_EQ(unreachable(*window->pages().openRepositoryPage, { "Cancel", "Open repository" }), "");
        window->closeFormPage();

        openOnChanges(repo);
        writePicture("smallScreen-changes" + suffix);
        EXPECT_EQ(unreachable(*window->pages().changesPage, { "Stage all", "Unstage all", "Commit to main" }), "");
    }
}

} // namespace
} // namespace vantor::test
