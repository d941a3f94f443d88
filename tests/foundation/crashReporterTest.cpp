#include "foundation/crashReporter.h"

#include "foundation/ui/crashUploadConsent.h"
#include "foundation/settingsStore.h"
#include "tests/support/dialogKeys.h"
#include "tests/support/gitSandbox.h"

#include "glimra/ui/messageBox.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <thread>

using vantor::SettingsStore;
using vantor::crash::CrashReporter;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's reports. The sandbox
// has to be declared before database, whose initialiser calls it.
class CrashReporterTest : public ::testing::Test {
protected:
    vantor::testing::GitSandbox sandbox;
    std::filesystem::path database = sandbox.path("crashes");

    // Reads database at the time of the call, so a test that reassigns the member moves the
    // reporters it creates afterwards. A failed creation is recorded as a test failure and gives
    // null.
    std::unique_ptr<CrashReporter> create(std::string uploadUrl = {}, bool uploadsEnabled = false)
    {
        auto reporter = CrashReporter::create({database, std::move(uploadUrl), uploadsEnabled, {}, {}});
        EXPECT_TRUE(reporter.has_value());
        return reporter ? std::move(*reporter) : nullptr;
    }

    // Names a file after the number of entries already in the folder, so a second call continues
    // where the first stopped: two reports in an empty folder become 0.crash and 1.crash. Removing
    // a file in between could make a name repeat and overwrite a report. A count of 0 just creates
    // the folder.
    void addReports(const char* folder, int count)
    {
        std::filesystem::create_directories(database / folder);
        for (int i = 0; i < count; ++i) {
            auto name = std::to_string(std::distance(std::filesystem::directory_iterator(database / folder),
                                                     std::filesystem::directory_iterator()));
            std::ofstream(database / folder / (name + ".crash")) << "report";
        }
    }
};

} // namespace

TEST_F(CrashReporterTest, CountsReportsOnDisk)
{
    auto reporter = create();
    EXPECT_EQ(reporter->reportCounts().pending, 0u);
    addReports("pending", 2);
    addReports("completed", 1);
    std::ofstream(database / "pending" / ".123.partial") << "half written";
    // The folder holds three files by now, but the partial one does not count as a report.
    EXPECT_EQ(reporter->reportCounts().pending, 2u);
    EXPECT_EQ(reporter->reportCounts().completed, 1u);
}

TEST_F(CrashReporterTest, UploadsNeedAnAddress)
{
    auto reporter = create("", true);
    EXPECT_FALSE(reporter->uploadsEnabled());
    reporter->setUploadsEnabled(true);
    EXPECT_FALSE(reporter->uploadsEnabled()) << "no upload address: the switch stays off after yes";
    // The right side of an assignment runs before the old pointer is released, so without this
    // reset the next creation would find the process's one slot still taken.
    reporter.reset();

    reporter = create("https://crashes.example.org", false);
    EXPECT_FALSE(reporter->uploadsEnabled());
    reporter->setUploadsEnabled(true);
    EXPECT_TRUE(reporter->uploadsEnabled());
}

TEST_F(CrashReporterTest, CreationFailsSoftly)
{
    // A regular file stands where a parent folder is needed, so the database folder cannot be made
    // whatever the user's permissions are.
    std::ofstream(sandbox.path("file")) << "not a folder";
    auto blocked = CrashReporter::create({sandbox.path("file") / "crashes"});
    ASSERT_FALSE(blocked.has_value());
    EXPECT_EQ(blocked.error(), std::make_error_code(std::errc::io_error));

    // Succeeds only if the failed attempt above left the slot free.
    auto first = create();
    auto second = CrashReporter::create({sandbox.path("other")});
    EXPECT_FALSE(second.has_value()) << "one reporter per process";
    first.reset();
    EXPECT_TRUE(CrashReporter::create({sandbox.path("other")}).has_value()) << "the slot is free again";
}

TEST_F(CrashReporterTest, ConsentPromptIsShownOncePerNewReports)
{
    // The values before seen and after it describe the stored count; pending and completed are the
    // files on disk, and their sum is what the count is compared with.
    struct Case {
        const char* what;
        bool firstRunComplete;
        bool consent;
        int seen;
        int pending, completed;
        std::optional<int> prompt; // the reports asked about
        int seenAfter;
    };
    const Case cases[] = {
        {"first run records what exists", false, false, 0, 2, 1, std::nullopt, 3},
        {"first run never lowers the count", false, false, 5, 2, 0, std::nullopt, 5},
        {"new reports, no consent yet: the answer stores the count", true, false, 1, 2, 1, 3, 1},
        {"nothing new", true, false, 3, 2, 1, std::nullopt, 3},
        {"fewer than seen (reports deleted)", true, false, 4, 1, 0, std::nullopt, 4},
        {"consent given: no prompt, count unchanged", true, true, 1, 3, 0, std::nullopt, 1},
        {"no reports at all", true, false, 0, 0, 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round's store and reporter were destroyed at the end of the loop body, so
        // the folder can go and the slot is free for this round.
        std::filesystem::remove_all(sandbox.path("case"));
        database = sandbox.path("case") / "crashes";
        SettingsStore settings(sandbox.path("case") / "vantor.db");
        settings.setFirstRunComplete(c.firstRunComplete);
        settings.setCrashUploadConsent(c.consent);
        settings.setCrashLastSeenReportCount(c.seen);
        addReports("pending", c.pending);
        addReports("completed", c.completed);
        // Created with uploads off, so the consent case can find them on only if the review
        // switched them on. The address is needed, as uploads stay off without one.
        auto reporter = create("https://crashes.example.org");

        // Asking leaves the stored count alone: with 1 seen and 2 + 1 on disk, this call and the
        // repeat below both return 3, and the count stays 1 until 3 is stored.
        EXPECT_EQ(vantor::reviewCrashReports(settings, *reporter), c.prompt);
        EXPECT_EQ(settings.crashLastSeenReportCount(), c.seenAfter);
        EXPECT_EQ(reporter->uploadsEnabled(), c.consent) << "the stored consent is applied";
        EXPECT_EQ(vantor::reviewCrashReports(settings, *reporter), c.prompt) << "asked until answered";
        if (c.prompt) {
            settings.setCrashLastSeenReportCount(*c.prompt); // as an answer stores it
            EXPECT_EQ(vantor::reviewCrashReports(settings, *reporter), std::nullopt) << "asked once per set of reports";
        }
    }
}

// Only an answer is stored: "Yes" agrees, "No" and a closed box refuse, and
// the reports asked about count as seen. The keyboard answers as the buttons:
// Return (the keypad's Enter too) as "Yes", Escape as the close button. A
// quit that ends the box (a signal, a logout) is no answer: nothing is
// stored, and the next start asks again.
TEST_F(CrashReporterTest, TheConsentBoxStoresAndAppliesOnlyAYesAndAQuitNothing)
{
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window owner(glimra::ui::Rect {0, 0, 800, 600}, "Vantor");
    SettingsStore settings(sandbox.path("data") / "vantor.db");
    auto reporter = create("https://crashes.example.org");
    ASSERT_TRUE(reporter);

    // The answer is run while the box shows. An empty consent means the box ended without an
    // answer.
    struct Case {
        const char* what;
        std::function<void(glimra::ui::Window& box)> answer;
        std::optional<bool> consent;
    };
    // The returned function keeps its own copy of index, since the parameter is gone by the time
    // the box is answered.
    const auto pressButton = [](int index) {
        return [index](glimra::ui::Window& box) {
            // Yes, then No, in the box's button row (the message box's own layout).
            std::vector<glimra::ui::Widget*> buttons;
            box.collectFocusChain(buttons);
            const glimra::ui::Widget* button = buttons.at(static_cast<std::size_t>(index));
            // Half the size added to the position gives the middle: a button at (100, 50) of 80 by
            // 24 is pressed at (140, 62).
            const glimra::ui::Point centre = button->windowPosition() + glimra::ui::Point {button->width() / 2, button->height() / 2};
            glimra::ui::offscreen::OffscreenApplication::windowOf(box).pressMouse(centre);
            glimra::ui::offscreen::OffscreenApplication::windowOf(box).releaseMouse(centre);
        };
    };
    // The quit has to stay last, as the cases share one application. The keyboard cases below are
    // therefore inserted in front of the final element.
    std::vector<Case> cases = {
        {"yes", pressButton(0), true},
        {"no", pressButton(1), false},
        {"closed", [](glimra::ui::Window& box) { glimra::ui::offscreen::OffscreenApplication::windowOf(box).requestClose(); }, false},
        {"a signal's quit", [&app](glimra::ui::Window&) { std::thread([&app] { app.quitUnattended(); }).join(); }, std::nullopt},
    };
    // Typed on the keyboard, which the box has while it shows: Return answers "Yes".
    for (const vantor::testing::DialogKey& key : vantor::testing::dialogKeys)
        cases.insert(cases.end() - 1, {key.what, [&app, key](glimra::ui::Window& box) {
            vantor::testing::answerWithKey(app.offscreen(), dynamic_cast<glimra::ui::Dialog&>(box), key);
        }, key.confirms});
    int reports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the opposite of the expected answer, so that storing it shows as a change.
        // For the quit it starts from true, which a quit taken as a refusal would turn to false.
        const bool before = !c.consent.value_or(false);
        settings.setCrashUploadConsent(before);
        reporter->setUploadsEnabled(before);
        settings.setCrashLastSeenReportCount(reports);
        std::string title;
        std::string text;
        // Posted before the box opens, because the call below returns only once the box has ended.
        // The box is the newest window, and its texts are read before the answer can close it.
        app.post([&] {
            glimra::ui::Window* box = app.windows().back();
            title = box->title();
            if (auto* message = dynamic_cast<glimra::ui::MessageBox*>(box))
                text = message->text();
            c.answer(*box);
        });
        // The macro evaluates its arguments once, so reports grows by one per case and is always
        // one above the count stored before the box.
        EXPECT_EQ(vantor::askCrashUploadConsent(&owner, settings, *reporter, ++reports), c.consent);
        EXPECT_EQ(title, "Send crash reports?");
        // Only what holds for this build: no setting changes the answer later.
        EXPECT_EQ(text, "Vantor closed unexpectedly the last time it ran, and a crash report was saved on this computer.\n\n"
                        "Send crash reports to help fix problems like this?");
        EXPECT_EQ(settings.crashUploadConsent(), c.consent.value_or(before));
        EXPECT_EQ(reporter->uploadsEnabled(), c.consent.value_or(before));
        EXPECT_EQ(settings.crashLastSeenReportCount(), c.consent ? reports : reports - 1) << "the reports seen";
    }
}
