// Another program (a second client, a backup tool) holds the settings
// database while the user opens a repository in the real main window on the
// offscreen backend: the repository's pages show it as they do without the
// lock, and what could not be saved meanwhile is saved once it is let go.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/changes/changesPage.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/startPages/mainPage.h"
#include "glimra/ui/select.h"
#include "tests/support/heldDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;
using vantor::testing::HeldDatabase;

namespace {

class HeldSettingsDatabaseTest : public vantor::test::MainWindowFixture {
protected:
    vantor::desktop::HistoryPage& history() { return *window->pages().historyPage; }
    vantor::desktop::ChangesPage& changes() { return *static_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage); }
    vantor::desktop::MainPage& mainPage() { return *static_cast<vantor::desktop::MainPage*>(window->pages().mainPage); }
    fs::path dbFile() { return sandbox.path("data") / "vantor.db"; }

    bool lists(const std::vector<vantor::desktop::WorkingFileChange>& files, const std::string& path)
    {
        return std::ranges::any_of(files, [&](const auto& file) { return file.path == path; });
    }
};

} // namespace

// The user picks a repository from the welcome page's recent list while the
// database is held: the history and the working changes show within 3 s
// (each git run would wait out the lock if it asked the database for the git
// to run), the recent list's change is told as not saved yet, the sidebar's
// selector shows the repository selected though it cannot read the list, and
// once the database is let go the change is saved, and the selector shows the
// list as saved, the repository first and still selected.
TEST_F(HeldSettingsDatabaseTest, ARepositoryFromTheRecentListOpensAtOnceAndIsRecordedOnceTheDatabaseIsFree)
{
    using namespace std::chrono_literals;
    const fs::path repo = sandbox.makeRepo("project");
    const std::string head = sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.writeFile(repo, "new.txt", "not added yet\n");
    const fs::path newer = sandbox.makeRepo("newer");
    const std::string earlier = "2026-12-01 10:00";
    settings->replaceRecentRepositories({ { std::nullopt, "project", "", fs::canonical(repo).string(), earlier },
                                          { std::nullopt, "newer", "", fs::canonical(newer).string(), "2026-12-02 10:00" } });
    window->showMainPage();
    mainPage().refresh();
    app.offscreen().processPending();
    ASSERT_EQ(mainPage().entries().size(), 2u);
    ASSERT_EQ(mainPage().entries()[1].name, "project") << "shown newest first";

    HeldDatabase held(dbFile());
    // The list's second row, 64 px high each, under the "RECENT REPOSITORIES" heading.
    glimra::ui::Widget* list = nullptr;
    std::function<void(glimra::ui::Widget&)> find = [&](glimra::ui::Widget& widget) {
        for (const auto& child : widget.children()) {
            if (child->children().empty() && child->preferredSize().height == 128)
                list = child.get();
            find(*child);
        }
    };
    find(mainPage());
    ASSERT_NE(list, nullptr);
    click(list->windowPosition() + Point { 100, 64 + 32 });
    ASSERT_TRUE(waitForOpenCheck());
    ASSERT_EQ(window->title(), "Vantor — project");

    EXPECT_TRUE(runUntil([&] {
        return history().message().empty() && history().commitPager() && history().commitPager()->rowCount() == 1
            && history().commitPager()->commitIdAt(0) == head;
    }, 3s)) << "the history still says \"" << history().message() << '"';
    showTab(changes());
    EXPECT_TRUE(runUntil([&] {
        return !changes().isLoading() && changes().loadFailure().empty() && lists(changes().workingChanges().unstaged, "new.txt");
    }, 3s)) << "the working changes were not shown";
    const auto toasts = toastLines();
    EXPECT_NE(std::ranges::find(toasts, "Not saved yet: The list of recent repositories is saved as soon as the settings "
                                        "database is free: another program holds it."),
              toasts.end())
        << ::testing::PrintToString(toasts);
    EXPECT_EQ(held.recentRows().back().path, fs::canonical(newer)) << "not saved yet";
    glimra::ui::Select& selector = *window->sidebarController()->repositorySelect();
    EXPECT_TRUE(selector.selectedText().starts_with("project  ")) << "while held: " << selector.selectedText();

    held.release();
    ASSERT_TRUE(runUntil([&] {
        advance(100);
        // A read while the client writes finds the database busy and no row.
        const auto rows = held.recentRows();
        return !rows.empty() && rows.back().path == fs::canonical(repo);
    })) << "never saved";
    const auto rows = held.recentRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].path, fs::canonical(newer));
    EXPECT_EQ(rows[0].lastOpened, "2026-12-02 10:00");
    EXPECT_NE(rows[1].lastOpened, earlier) << "opened now";
    // The window hears of the save after it is in the file: "newer", written
    // behind the window's back, shows once the selector has read the list.
    ASSERT_TRUE(runUntil([&] { return selector.itemCount() == 2; })) << "the selector never read the saved list";
    EXPECT_TRUE(selector.itemText(0).starts_with("project  ")) << selector.itemText(0);
    EXPECT_TRUE(selector.itemText(1).starts_with("newer  ")) << selector.itemText(1);
    EXPECT_TRUE(selector.selectedText().starts_with("project  ")) << selector.selectedText();
}

// While the database is held, the user picks a recent repository that is gone
// in the sidebar's selector: answered No, the selector names the open
// repository again; answered Yes, the entry leaves the selector at once,
// though the list cannot be read, and the database once it is let go.
TEST_F(HeldSettingsDatabaseTest, AGoneRepositoryPickedInTheSelectorWhileTheDatabaseIsHeldLeavesTheOpenOneSelected)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    const fs::path gone = fs::weakly_canonical(sandbox.path("gone"));
    settings->replaceRecentRepositories({ { std::nullopt, "gone", "", gone.string(), "2026-12-01 10:00" } });
    ASSERT_TRUE(window->openRepository(repo).has_value());
    glimra::ui::Select& selector = *window->sidebarController()->repositorySelect();
    ASSERT_EQ(selector.itemCount(), 2u);
    ASSERT_TRUE(selector.itemText(1).starts_with("gone  ")) << selector.itemText(1);

    HeldDatabase held(dbFile());
    std::string asked;
    selector.setSelectedIndex(1); // as a click on the entry
    ASSERT_TRUE(waitForOpenCheck(answering(2, asked))); // No
    ASSERT_TRUE(asked.find("Would you like to remove it from the list?") != std::string::npos) << asked;
    EXPECT_TRUE(selector.selectedText().starts_with("project  ")) << "answered No: " << selector.selectedText();
    EXPECT_EQ(selector.itemCount(), 2u) << "the entry stays";

    asked.clear();
    selector.setSelectedIndex(1);
    ASSERT_TRUE(waitForOpenCheck(answering(1, asked))); // Yes
    ASSERT_FALSE(asked.empty());
    ASSERT_EQ(selector.itemCount(), 1u) << "answered Yes, the entry goes at once";
    EXPECT_TRUE(selector.selectedText().starts_with("project  ")) << selector.selectedText();

    held.release();
    ASSERT_TRUE(runUntil([&] {
        // A read while the client writes finds the database busy and no row.
        const auto rows = held.recentRows();
        return rows.size() == 1 && rows[0].path == fs::canonical(repo);
    })) << "never saved";
    EXPECT_EQ(selector.itemCount(), 1u);
    EXPECT_TRUE(selector.selectedText().starts_with("project  ")) << selector.selectedText();
}

// The client starts while another program holds the settings database so
// that nothing of it can be read (an exclusive lock, taken before the store
// opens): the store opens all the same, and the main window made on it shows
// with the defaults, the welcome page saying that it could not read the
// recent list; nothing it shows is kept to be written over what it could not
// read, and once the lock is let go and the client is gone the file is as it
// was. Light and dark pictures of the window, as the start shows it.
TEST_F(HeldSettingsDatabaseTest, AWindowOpenedOnADatabaseNobodyCanReadWritesNothingOverIt)
{
    const fs::path repo = sandbox.makeRepo("project");
    settings->replaceRecentRepositories({ { std::nullopt, "project", "", fs::canonical(repo).string(), "2026-12-01 10:00" } });
    settings->replaceKeyBindingOverrides({ { "file.openRepository", "Ctrl+Shift+y" } });
    settings->setSetting("appearance.accent", "moss");
    settings->setFirstRunComplete(true);
    window.reset();
    settings.reset(); // as the client that saved them quits
    const auto bytes = [&] {
        std::ifstream in(dbFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string stored = bytes();

    HeldDatabase held(dbFile());
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ASSERT_NO_THROW(settings = std::make_unique<vantor::SettingsStore>(dbFile(), vantor::SettingsStore::LeftChanges::writeWhenReleased));
        settings->setUiThread(); // as the client's start: a frame's wait at most
        // As the start: the system's colour mode picks the default look.
        app.setColorMode(dark ? glimra::ui::ColorMode::Dark : glimra::ui::ColorMode::Light);
        EXPECT_THROW(vantor::desktop::loadAppearanceSettings(*settings), std::system_error);
        makeWindow();
        window->showMainPage();
        ASSERT_TRUE(runUntilSettled());
        EXPECT_EQ(mainPage().recentListUnread(), "database is locked");
        EXPECT_TRUE(mainPage().entries().empty());
        EXPECT_EQ(window->keyMapManager().loadFailure(), "database is locked");
        const auto written = app.offscreen().writePictures(fs::current_path() / "pictures",
                                                           std::string("startedOnAHeldDatabase-") + (dark ? "dark" : "light"));
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(settings->waitingChanges(), 0u) << "kept to be written over what it could not read";
        window.reset();
        settings.reset();
    }
    held.release();
    EXPECT_EQ(bytes(), stored);
}
