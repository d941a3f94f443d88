/*
 * Drives the update controller through whole sequences of check, prompt, download, verification
 * and launch, with fakes for network, signature, store, launcher and user interface, but with real
 * files on disk. The fixture hands the controller two io_contexts, one for worker jobs and one for
 * UI handlers, and runs both by hand, so a test can stop between a job and its result. Emitted
 * signals are recorded in vectors, while the fakes hold what was fetched, stored, shown or
 * started. A test sets up the fakes, creates a controller, starts a check, settles and then
 * answers the prompt. One final test repeats the download with real worker threads.
 */
#include "common/threadPool.h"
#include "update/integrity.h"
#include "update/updateController.h"
#include "updateFakes.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <fstream>
#include <unistd.h>

using namespace vantor::update;
using namespace vantor::update::testing;
using State = UpdateState;

namespace {

const std::string appcastUrl = "https://updates.example.org/appcast.json";
// The query string is there to show that it does not end up in the staged file's name.
const std::string installerUrl = "https://updates.example.org/dl/vantor_1.4.0_amd64.deb?token=1";
// These are 46 bytes, a number that the progress and size expectations below depend on.
const std::string installerBytes = "!<arch>\ndebian-binary   1.4.0 installer bytes\n";

// The defaults form a valid offer whose digest matches the served bytes, so a test names just the
// field it wants to break or change.
struct FeedEntry {
    std::string version = "1.4.0";
    bool mandatory = false;
    std::string url = installerUrl;
    std::string sha256 = sha256Hex(installerBytes);
    std::string size; // the feed's text; empty: none given
};

std::string feedOf(const FeedEntry& entry)
{
    // The Windows artifact comes first so that simply taking the first one would fail. The size is
    // inserted without quotes: "10" becomes ,"size":10, a JSON number, and an empty string leaves
    // the key out altogether.
    return R"({"entries":[{"version":")" + entry.version + R"(","mandatory":)" + (entry.mandatory ? "true" : "false")
        + R"(,"artifacts":[{"os":"windows","kind":"msi","url":"https://x/a.msi","sha256":"0000000000000000000000000000000000000000000000000000000000000000"},)"
        + R"({"os":"linux","kind":"deb","url":")" + entry.url + R"(","sha256":")" + entry.sha256 + '"'
        + (entry.size.empty() ? "" : R"(,"size":)" + entry.size) + "}]}]}";
}

/** Lowers this process's descriptor limit so that exactly one more descriptor can be opened; restores it. */
class OneDescriptorLeft {
public:
    OneDescriptorLeft()
    {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &m_saved), 0);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC); // every lower number is taken
        ::close(lowestFree);
        rlimit lowered = m_saved;
        // The soft limit is one above the highest descriptor number that may be opened. If the
        // lowest free number is 9, the limit becomes 10: 0 to 8 are in use and 9 is the one left.
        // The hard limit stays as it was, which is what allows the destructor to raise the soft
        // limit again.
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~OneDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    // A copy would restore the limit a second time, possibly in the middle of another object's
    // lifetime.
    OneDescriptorLeft(const OneDescriptorLeft&) = delete;
    OneDescriptorLeft& operator=(const OneDescriptorLeft&) = delete;

private:
    rlimit m_saved {};
};

/**
 * A controller on two io_contexts that the test drives by hand: `settle` runs
 * worker jobs and UI handlers on this thread until nothing is left, so every
 * sequence is deterministic.
 */
class UpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_downloadDir = std::filesystem::temp_directory_path()
            / ("vantor-updates-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers are removed but the folder is not created, because creating it is the
        // controller's job and one test checks that a refused download leaves no folder behind.
        std::filesystem::remove_all(m_downloadDir);
        serveFeed({});
    }
    void TearDown() override
    {
        // The controller has to go first, while the vectors that its slots write to still exist;
        // they are declared after it and would otherwise be destroyed before it.
        m_controller.reset();
        std::filesystem::remove_all(m_downloadDir);
    }

    // The installer bytes are the same whatever the entry says, so an entry with another digest or
    // a smaller size describes a download that does not fit its feed. Calling this again replaces
    // the feed that an existing controller sees at its next check.
    void serveFeed(const FeedEntry& entry)
    {
        m_fetcher->serve(appcastUrl, feedOf(entry));
        m_fetcher->serve(appcastUrl + ".sig", "Z29vZA==\n"); // "good", which the fake verifier accepts
        m_fetcher->serve(entry.url, installerBytes);
    }

    // Each call builds a new controller and drops the previous one, while the fakes and the
    // recorded vectors carry over. Replacing m_fetcher or m_verifier therefore has to happen
    // before the call, and loops clear the recordings they compare. The presenter is passed by
    // address, so assigning a fresh FakePresenter to the member also resets it for a controller
    // that already exists.
    UpdateController& controller(std::string_view running = "1.3.0")
    {
        UpdateConfig config;
        config.currentVersion = parseVersion(running).value();
        config.appcastUrl = appcastUrl;
        config.channel = "stable";
        config.downloadDir = m_downloadDir;
        config.forwardedPath = "/home/u/repo";
        config.onInstallerLaunched = [this] { ++m_launchedCallbacks; };
        m_controller = std::make_unique<UpdateController>(std::move(config), m_fetcher, m_verifier, m_launcher,
            m_store, &m_presenter, m_work.get_executor(), m_ui.get_executor());
        m_controller->stateChanged.connect([this](State state) { m_states.push_back(state); });
        m_controller->updateAvailable.connect([this](const AvailableUpdate& update) { m_offers.push_back(update); });
        m_controller->updateError.connect([this](const std::string& reason) { m_errors.push_back(reason); });
        m_controller->downloadProgress.connect([this](DownloadProgress p) { m_progress.push_back(p.received); });
        return *m_controller;
    }

    // A context that runs out of work becomes stopped, and poll() on a stopped context does
    // nothing, hence the restarts in each round. Either side may post to the other, so the loop
    // ends only after a round in which neither ran a handler. That also makes the order of the two
    // polls irrelevant.
    void settle()
    {
        for (;;) {
            m_work.restart();
            m_ui.restart();
            if (m_work.poll() + m_ui.poll() == 0)
                return;
        }
    }

    // The prompt's callback is not cleared by answering, so a test can answer the same prompt
    // twice. A failed ASSERT leaves only this helper, not the calling test.
    void answer(UpdateChoice choice)
    {
        ASSERT_TRUE(m_presenter.answer) << "no prompt was shown";
        m_presenter.answer(choice);
        settle();
    }

    // The layout expected from the controller: a folder per version, then the last path segment of
    // the URL without its query.
    std::filesystem::path stagedPath() const { return m_downloadDir / "1.4.0" / "vantor_1.4.0_amd64.deb"; }

    // Plants a record as a previous run would have left it. The digest is that of the proper
    // installer whatever bytes are written, so passing other bytes imitates a file that changed
    // after it was verified.
    PendingUpdate stage(std::string_view version, std::string_view bytes = installerBytes)
    {
        std::filesystem::create_directories(stagedPath().parent_path());
        std::ofstream(stagedPath(), std::ios::binary) << bytes;
        return PendingUpdate { parseVersion(version).value(), stagedPath(), ArtifactKind::deb, true, sha256Hex(installerBytes) };
    }

    boost::asio::io_context m_work;
    boost::asio::io_context m_ui;
    std::shared_ptr<FakeFetcher> m_fetcher = std::make_shared<FakeFetcher>();
    std::shared_ptr<FakeVerifier> m_verifier = std::make_shared<FakeVerifier>();
    std::shared_ptr<FakeLauncher> m_launcher = std::make_shared<FakeLauncher>();
    std::shared_ptr<FakeStore> m_store = std::make_shared<FakeStore>();
    FakePresenter m_presenter;
    std::unique_ptr<UpdateController> m_controller;
    std::filesystem::path m_downloadDir;
    std::vector<State> m_states;
    std::vector<AvailableUpdate> m_offers;
    std::vector<std::string> m_errors;
    std::vector<std::uint64_t> m_progress;
    int m_launchedCallbacks = 0;
};

} // namespace

TEST_F(UpdateControllerTest, AskFirstThenInstallNowDownloadsVerifiesAndLaunches)
{
    m_fetcher->progressReports = 3;
    controller().checkForUpdates(false);
    // The Checking state is emitted during the call itself; the fetch waits for the worker
    // context, which has not run yet.
    EXPECT_EQ(m_states, std::vector<State> { State::Checking }); // nothing ran inline
    settle();
    ASSERT_EQ(m_offers.size(), 1u);
    EXPECT_EQ(m_offers[0].artifact.url, installerUrl);
    ASSERT_EQ(m_presenter.prompts.size(), 1u);
    EXPECT_FALSE(m_presenter.prompts[0].mandatory);

    answer(UpdateChoice::InstallNow);
    EXPECT_EQ(m_states,
        (std::vector<State> { State::Checking, State::UpdateAvailable, State::Downloading, State::ReadyToInstall,
            State::Installing }));
    const auto total = installerBytes.size();
    // With 46 bytes and three reports the values are 15, 30 and 46, by integer division.
    EXPECT_EQ(m_progress, (std::vector<std::uint64_t> { total / 3, total * 2 / 3, total }));
    EXPECT_EQ(m_presenter.progress.size(), 3u);
    ASSERT_EQ(m_launcher->launched.size(), 1u);
    const auto& request = m_launcher->launched[0];
    EXPECT_EQ(request.installerPath, stagedPath());
    EXPECT_EQ(request.kind, ArtifactKind::deb);
    EXPECT_EQ(request.forwardedPath, "/home/u/repo");
    EXPECT_TRUE(request.launchFlag);
    // The launcher receives an open descriptor besides the path, so what it starts can be tied to
    // the bytes that were checked.
    EXPECT_TRUE(m_launcher->descriptorWasOpen[0]); // the verified bytes were held open for the launch
    EXPECT_EQ(sha256File(stagedPath()), sha256Hex(installerBytes));
    EXPECT_FALSE(m_store->pending); // started: the record is done
    EXPECT_EQ(m_launchedCallbacks, 1);
    EXPECT_TRUE(m_store->last.has_value());
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(m_presenter.errors.empty());
}

TEST_F(UpdateControllerTest, DownloadFirstThenInstallNowUsesTheStagedFile)
{
    m_store->downloadFirst = true;
    controller().checkForUpdates(false);
    settle();
    // UpdateAvailable is missing from this sequence: in download-first mode the user is asked only
    // when the installer is ready.
    EXPECT_EQ(m_states, (std::vector<State> { State::Checking, State::Downloading, State::ReadyToInstall }));
    ASSERT_EQ(m_presenter.prompts.size(), 1u); // asked once the installer is staged
    ASSERT_TRUE(m_store->pending);
    EXPECT_EQ(m_store->pending->installerPath, stagedPath());
    EXPECT_EQ(m_store->pending->sha256, sha256Hex(installerBytes));
    EXPECT_TRUE(m_controller->hasPendingUpdate());

    answer(UpdateChoice::InstallNow);
    EXPECT_EQ(m_states.back(), State::Installing);
    EXPECT_EQ(m_fetcher->downloads().size(), 1u); // no second download
    EXPECT_EQ(m_launcher->launched.size(), 1u);
}

TEST_F(UpdateControllerTest, InstallOnExitStagesAndStartsOnlyAtExit)
{
    // Both modes have to end in the same place, a verified record that nothing starts until
    // installPendingUpdate. The store, launcher and states are reset because they outlive the
    // controller of the first round.
    for (bool downloadFirst : { false, true }) {
        SCOPED_TRACE(downloadFirst ? "download first" : "ask first");
        m_store->downloadFirst = downloadFirst;
        m_store->pending.reset();
        m_launcher->launched.clear();
        m_states.clear();
        controller().checkForUpdates(true);
        settle();
        answer(UpdateChoice::InstallOnExit);
        EXPECT_EQ(m_states.back(), State::ReadyToInstall);
        EXPECT_TRUE(m_launcher->launched.empty());
        ASSERT_TRUE(m_store->pending);
        EXPECT_TRUE(m_store->pending->verified);

        m_controller->installPendingUpdate();
        EXPECT_EQ(m_launcher->launched.size(), 1u);
        EXPECT_FALSE(m_store->pending);
        EXPECT_EQ(m_launchedCallbacks, 0); // only launchInstaller reports a start
        // Starting the installer at exit changes no state, so the last one recorded is still
        // ReadyToInstall.
        EXPECT_EQ(m_states.back(), State::ReadyToInstall);
    }
}

TEST_F(UpdateControllerTest, TamperedDownloadFailsAndIsDeleted)
{
    // The feed promises a digest of other bytes while the usual installer is served, so the
    // download itself succeeds and the comparison afterwards fails.
    serveFeed({ .sha256 = sha256Hex("the bytes the feed promised") });
    controller().checkForUpdates(false);
    settle();
    answer(UpdateChoice::InstallNow);
    EXPECT_EQ(m_states,
        (std::vector<State> { State::Checking, State::UpdateAvailable, State::Downloading, State::Failed }));
    EXPECT_EQ(m_errors, std::vector<std::string> { "checksum verification failed" });
    EXPECT_EQ(m_presenter.errors,
        std::vector<std::string> { "Downloaded update failed verification and was discarded." });
    // The version folder may stay, but neither the installer nor a partial file may be left in it.
    EXPECT_TRUE(std::filesystem::is_directory(stagedPath().parent_path()));
    EXPECT_TRUE(std::filesystem::is_empty(stagedPath().parent_path()));
    EXPECT_FALSE(m_store->pending);
    EXPECT_TRUE(m_launcher->launched.empty());
}

TEST_F(UpdateControllerTest, ADownloadLargerThanTheFeedSaysFails)
{
    // The served installer has 46 bytes, so it passes the declared 10. The error names the size
    // and not the checksum, although the digest in this feed is correct.
    serveFeed({ .size = "10" });
    m_store->downloadFirst = true;
    controller().checkForUpdates(false);
    settle();
    EXPECT_EQ(m_states, (std::vector<State> { State::Checking, State::Downloading, State::Failed }));
    const std::string reason = "the download is larger than the 10 bytes the update feed declared";
    EXPECT_EQ(m_errors, std::vector<std::string> { reason });
    EXPECT_EQ(m_presenter.errors, std::vector<std::string> { "Update download failed: " + reason });
    EXPECT_TRUE(std::filesystem::is_empty(stagedPath().parent_path()));
    EXPECT_FALSE(m_store->pending);
}

TEST_F(UpdateControllerTest, FailedDownloadIsReportedAlsoInTheBackground)
{
    m_store->downloadFirst = true;
    m_fetcher->fail(installerUrl, "connection reset");
    // The check is quiet, yet the download error is shown. This differs from a failed check, which
    // reaches the presenter only if the user asked for it.
    controller().checkForUpdates(false);
    settle();
    EXPECT_EQ(m_states, (std::vector<State> { State::Checking, State::Downloading, State::Failed }));
    EXPECT_EQ(m_errors, std::vector<std::string> { "connection reset" });
    EXPECT_EQ(m_presenter.errors, std::vector<std::string> { "Update download failed: connection reset" });
    EXPECT_TRUE(m_presenter.prompts.empty());
}

TEST_F(UpdateControllerTest, RefusesAnInstallerNameThatLeavesTheDownloadFolder)
{
    // The last path segment is "..", which would turn the staged path into the download folder
    // itself. The name is refused before anything is requested or any folder is created.
    serveFeed({ .url = "https://updates.example.org/dl/.." });
    controller().checkForUpdates(false);
    settle();
    answer(UpdateChoice::InstallNow);
    EXPECT_EQ(m_states.back(), State::Failed);
    EXPECT_EQ(m_presenter.errors,
        std::vector<std::string> { "Update download failed: unsafe installer file name \"..\"" });
    EXPECT_TRUE(m_fetcher->downloads().empty());
    EXPECT_FALSE(std::filesystem::exists(m_downloadDir));
}

TEST_F(UpdateControllerTest, CheckFailuresReachThePresenterOnlyWhenInteractive)
{
    struct Case {
        std::string name;
        std::function<void(FakeFetcher&, FakeVerifier&)> breakIt;
        std::string reason;
    };
    const Case cases[] = {
        { "feed", [](FakeFetcher& f, FakeVerifier&) { f.fail(appcastUrl, "timed out"); },
            "could not fetch appcast: timed out" },
        { "signature", [](FakeFetcher& f, FakeVerifier&) { f.fail(appcastUrl + ".sig", "403"); },
            "could not fetch appcast signature: 403" },
        { "bad signature", [](FakeFetcher&, FakeVerifier& v) { v.acceptedSignature = "other"; },
            "appcast signature verification failed" },
        { "bad feed", [](FakeFetcher& f, FakeVerifier&) { f.serve(appcastUrl, "{\"entries\":{}}"); }, "malformed appcast" },
    };
    for (const auto& c : cases) {
        for (bool interactive : { false, true }) {
            SCOPED_TRACE(c.name + (interactive ? " interactive" : " quiet"));
            // New fakes for each round, because a broken URL or a changed accepted signature would
            // otherwise carry over. They must be in place before controller() passes them on, and
            // breakIt runs after serveFeed so that its change wins.
            m_fetcher = std::make_shared<FakeFetcher>();
            m_verifier = std::make_shared<FakeVerifier>();
            m_presenter = FakePresenter {};
            m_errors.clear();
            m_store->last.reset();
            serveFeed({});
            c.breakIt(*m_fetcher, *m_verifier);
            controller().checkForUpdates(interactive);
            settle();
            // The error signal fires in both modes; only the presenter is kept quiet for a
            // background check.
            EXPECT_EQ(m_errors, std::vector<std::string> { c.reason });
            EXPECT_FALSE(m_store->last); // the interval counts from the last good check
            if (interactive) {
                EXPECT_EQ(m_presenter.errors, std::vector<std::string> { "Update check failed: " + c.reason });
            } else {
                EXPECT_EQ(m_presenter.calls(), 0);
            }
        }
    }
}

TEST_F(UpdateControllerTest, NothingNewEndsUpToDate)
{
    struct Case {
        std::string name;
        std::string running;
        ArtifactKind launcherKind;
    };
    // In the last case 1.4.0 is newer, but the launcher handles rpm and the feed has only msi and
    // deb. An update that cannot be installed here is reported as up to date and not as an error.
    const Case cases[] = {
        { "same version", "1.4.0", ArtifactKind::deb },
        { "running is newer", "2.0.0", ArtifactKind::deb },
        { "no artifact for this launcher", "1.3.0", ArtifactKind::rpm },
    };
    for (const auto& c : cases) {
        for (bool interactive : { false, true }) {
            SCOPED_TRACE(c.name + (interactive ? " interactive" : " quiet"));
            m_presenter = FakePresenter {};
            m_states.clear();
            m_offers.clear();
            m_store->last.reset();
            m_launcher->kind = c.launcherKind;
            controller(c.running).checkForUpdates(interactive);
            settle();
            EXPECT_EQ(m_states, (std::vector<State> { State::Checking, State::UpToDate }));
            EXPECT_TRUE(m_offers.empty());
            // Finding nothing is a successful check, so its time is stored and the interval starts
            // again.
            EXPECT_TRUE(m_store->last);
            EXPECT_EQ(m_presenter.upToDate, interactive ? 1 : 0);
            // The total equals the up-to-date count, so no prompt, progress or error was shown
            // besides it.
            EXPECT_EQ(m_presenter.calls(), m_presenter.upToDate);
        }
    }
}

TEST_F(UpdateControllerTest, SkippedVersionIsOfferedOnlyWhenAskedOrMandatory)
{
    struct Case {
        std::string name;
        bool interactive;
        bool mandatory;
        std::string skipped;
        bool offered;
    };
    // Skipping holds back just the quiet offer of that version. Build metadata does not count when
    // comparing, so a skipped 1.4.0+b9 also covers 1.4.0. Asking from the menu or a mandatory
    // update overrides the skip.
    const Case cases[] = {
        { "quiet check, skipped", false, false, "1.4.0", false },
        { "quiet check, skipped with build metadata", false, false, "1.4.0+b9", false },
        { "quiet check, another version skipped", false, false, "1.3.9", true },
        { "interactive check", true, false, "1.4.0", true },
        { "mandatory update", false, true, "1.4.0", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveFeed({ .mandatory = c.mandatory });
        m_store->skipped = parseVersion(c.skipped);
        m_store->last.reset();
        m_presenter = FakePresenter {};
        m_states.clear();
        m_offers.clear();
        controller().checkForUpdates(c.interactive);
        settle();
        EXPECT_TRUE(m_store->last); // a suppressed offer is still a successful check
        EXPECT_EQ(m_offers.size(), c.offered ? 1u : 0u);
        EXPECT_EQ(m_presenter.prompts.size(), c.offered ? 1u : 0u);
        // A suppressed offer goes back to Idle, which leaves the controller ready for another
        // check.
        EXPECT_EQ(m_states.back(), c.offered ? State::UpdateAvailable : State::Idle);
        if (c.offered) {
            EXPECT_EQ(m_presenter.prompts[0].mandatory, c.mandatory);
        } else {
            EXPECT_EQ(m_presenter.calls(), 0);
        }
    }
}

TEST_F(UpdateControllerTest, AnswersSkipRemindAndUnknownValues)
{
    controller().checkForUpdates(false);
    settle();
    // A value outside the enum is ignored and the offer stays open, so the same prompt can still
    // be answered.
    answer(static_cast<UpdateChoice>(7));
    EXPECT_EQ(m_states.back(), State::UpdateAvailable);
    answer(UpdateChoice::RemindLater);
    answer(UpdateChoice::RemindLater); // already Idle: nothing is emitted
    EXPECT_EQ(m_states, (std::vector<State> { State::Checking, State::UpdateAvailable, State::Idle }));
    EXPECT_FALSE(m_store->skipped);

    // RemindLater stored nothing, so the very next quiet check offers 1.4.0 again. SkipVersion is
    // what writes the version to the store.
    m_controller->checkForUpdates(false);
    settle();
    answer(UpdateChoice::SkipVersion);
    EXPECT_EQ(m_states.back(), State::Idle);
    EXPECT_EQ(m_store->skipped, parseVersion("1.4.0"));
    EXPECT_TRUE(m_fetcher->downloads().empty());
}

TEST_F(UpdateControllerTest, RefusesChecksWhileBusyAndRepeatsNoState)
{
    controller().checkForUpdates(false);
    m_controller->checkForUpdates(true); // still Checking
    settle();
    EXPECT_EQ(m_fetcher->fetched().size(), 2u); // one feed, one signature
    EXPECT_EQ(m_presenter.prompts.size(), 1u);

    // The callback is called directly and not through answer(), which would settle and finish the
    // download before the second answer arrives. The first answer moves the state to Downloading
    // at once, and that is why the InstallNow after it no longer counts.
    m_presenter.answer(UpdateChoice::InstallOnExit); // the download job is queued, not run
    m_presenter.answer(UpdateChoice::InstallNow);    // an older prompt's answer while downloading
    m_controller->checkForUpdates(true);
    settle();
    EXPECT_EQ(m_fetcher->downloads().size(), 1u);
    EXPECT_EQ(m_fetcher->fetched().size(), 2u);
    EXPECT_TRUE(m_launcher->launched.empty()); // the InstallNow came too late to count

    // From ReadyToInstall a check starts again, and finds the offer's installer staged.
    m_controller->checkForUpdates(false);
    settle();
    // The second check goes straight from Checking to ReadyToInstall, with neither UpdateAvailable
    // nor Downloading in between, because the staged installer already matches the offer.
    EXPECT_EQ(m_states,
        (std::vector<State> { State::Checking, State::UpdateAvailable, State::Downloading, State::ReadyToInstall,
            State::Checking, State::ReadyToInstall }));
    EXPECT_EQ(m_fetcher->downloads().size(), 1u);
}

TEST_F(UpdateControllerTest, ChecksWhenDue)
{
    using namespace std::chrono;
    struct Case {
        std::string name;
        bool automatic;
        std::optional<system_clock::duration> lastCheckAgo;
        bool checks;
    };
    const Case cases[] = {
        { "automatic checks off", false, std::nullopt, false },
        { "never checked", true, std::nullopt, true },
        { "exactly one interval ago", true, hours(1), true },
        { "long ago", true, hours(30), true },
        { "a minute too early", true, minutes(59), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_store->automatic = c.automatic;
        m_store->interval = hours(1);
        // The boundary is inclusive: one hour ago with an interval of one hour is due, while 59
        // minutes is not. The controller reads the clock slightly later than this line, so the
        // first of these has lasted at least the full interval.
        m_store->last = c.lastCheckAgo ? std::optional(system_clock::now() - *c.lastCheckAgo) : std::nullopt;
        m_store->lastCheckAsked = 0;
        m_store->intervalAsked = 0;
        m_states.clear();
        controller().checkIfDue();
        // One state, Checking, is enough to show that a check began, since nothing has been run
        // yet.
        EXPECT_EQ(m_states.size(), c.checks ? 1u : 0u);
        if (!c.automatic) {
            EXPECT_EQ(m_store->lastCheckAsked, 0);
        }
        // The interval matters only if there is a last check to measure from, so it is not read
        // when checks are off or none was ever made.
        EXPECT_EQ(m_store->intervalAsked, c.lastCheckAgo ? 1 : 0);
        settle();
    }
}

TEST_F(UpdateControllerTest, ResultsArrivingAfterTheControllerIsGoneDoNothing)
{
    // A check result.
    controller().checkForUpdates(true);
    // Only the worker side runs here. The result sits in the UI context when the controller is
    // destroyed, and the handler that settle() then runs must notice that its controller is gone.
    m_work.poll(); // the job ran and posted its result
    m_controller.reset();
    settle();
    EXPECT_EQ(m_presenter.calls(), 0);

    // Progress and a download result; the running download is told to stop.
    m_fetcher->progressReports = 4;
    controller().checkForUpdates(false);
    settle();
    m_presenter.answer(UpdateChoice::InstallNow);
    // The previous settle() left this context stopped, so without the restart the download job
    // would not run.
    m_work.restart();
    m_work.poll();
    // The flag is held here beyond the controller's life, which allows it to be read after the
    // reset. Destroying the controller sets it, and a download still running can see that it
    // should stop.
    const auto cancel = m_fetcher->lastCancel();
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->load());
    m_controller.reset();
    EXPECT_TRUE(cancel->load());
    settle();
    EXPECT_TRUE(m_presenter.progress.empty());
    EXPECT_TRUE(m_launcher->launched.empty());
    // The download job has finished, yet no record exists: it is written when the completion is
    // handled on the UI side, and that did not happen.
    EXPECT_FALSE(m_store->pending);

    // A prompt answered after the controller is gone.
    controller().checkForUpdates(false);
    settle();
    // A prompt can outlive the controller, for example a dialog that is still open, so its
    // callback is copied and called late. It must do nothing, not touch the destroyed object.
    auto late = m_presenter.answer;
    m_controller.reset();
    late(UpdateChoice::InstallNow);
    settle();
    EXPECT_EQ(m_fetcher->downloads().size(), 1u); // only the one above
}

TEST_F(UpdateControllerTest, ThrowingFetcherFailsTheCheck)
{
    // An exception on the worker has to become an ordinary failed check. If it escaped the job, it
    // would come out of poll() and the state would stay at Checking, where further checks are
    // refused.
    class ThrowingFetcher : public FakeFetcher {
        FetchResult fetch(const std::string&) override { throw std::runtime_error("resolver exploded"); }
    };
    m_fetcher = std::make_shared<ThrowingFetcher>();
    controller().checkForUpdates(true);
    settle();
    EXPECT_EQ(m_states.back(), State::Failed);
    EXPECT_EQ(m_presenter.errors, std::vector<std::string> { "Update check failed: resolver exploded" });
    m_controller->checkForUpdates(false); // not stuck in Checking
    EXPECT_EQ(m_states.back(), State::Checking);
    settle();
}

TEST_F(UpdateControllerTest, StagedInstallerNotNewerThanTheRunningProgramIsDropped)
{
    // An installer equal to or older than the running program has nothing to offer, for instance
    // because it was installed in the meantime. Its record is removed without a launch.
    for (std::string_view running : { "1.4.0", "1.5.0" }) {
        SCOPED_TRACE(running);
        m_store->pending = stage("1.4.0");
        controller(running);
        EXPECT_FALSE(m_controller->hasPendingUpdate());
        m_controller->installPendingUpdate();
        EXPECT_TRUE(m_launcher->launched.empty());
        EXPECT_FALSE(m_store->pending);
    }
    m_store->pending = stage("1.4.0");
    // By version ordering 1.4.0-rc.2 comes before 1.4.0, so the staged release is still an update
    // for it.
    controller("1.4.0-rc.2"); // a pre-release runs below its release
    EXPECT_TRUE(m_controller->hasPendingUpdate());
    m_controller->installPendingUpdate();
    EXPECT_EQ(m_launcher->launched.size(), 1u);
}

TEST_F(UpdateControllerTest, StagedInstallerChangedAfterVerificationIsNeverStarted)
{
    // At exit.
    m_store->pending = stage("1.4.0", "tampered after staging");
    controller().installPendingUpdate();
    EXPECT_TRUE(m_launcher->launched.empty());
    EXPECT_FALSE(m_store->pending);
    EXPECT_FALSE(std::filesystem::exists(stagedPath()));

    // On the user's InstallNow after a background download.
    m_store->downloadFirst = true;
    controller().checkForUpdates(false);
    settle();
    // Changes the file between its verification after the download and the user's answer.
    // Installing is emitted before the second check finds the difference, so the sequence ends
    // with Installing followed by Failed.
    std::ofstream(stagedPath(), std::ios::app) << "appended";
    answer(UpdateChoice::InstallNow);
    EXPECT_EQ(m_states, (std::vector<State> { State::Checking, State::Downloading, State::ReadyToInstall,
                            State::Installing, State::Failed }));
    EXPECT_EQ(m_presenter.errors,
        std::vector<std::string> { "Downloaded update failed verification and was discarded." });
    EXPECT_EQ(m_errors, std::vector<std::string> { "checksum verification failed" });
    EXPECT_TRUE(m_launcher->launched.empty());
    EXPECT_FALSE(m_store->pending);
    EXPECT_FALSE(std::filesystem::exists(stagedPath()));
}

TEST_F(UpdateControllerTest, AVerifiedInstallerWithoutRoomForItsSealedCopyIsKeptForAnotherTry)
{
    m_store->downloadFirst = true;
    controller().checkForUpdates(false);
    settle();
    ASSERT_TRUE(m_store->pending);
    {
        // The staged file still opens; the sealed copy finds no descriptor left.
        const OneDescriptorLeft limit;
        // Opening the staged file takes the last descriptor and the copy then gets none. This is a
        // shortage on this machine and says nothing against the installer, so file and record are
        // kept, unlike after a digest mismatch.
        answer(UpdateChoice::InstallNow);
    }
    EXPECT_EQ(m_states.back(), State::Failed);
    EXPECT_EQ(m_presenter.errors, std::vector<std::string> {
        "The downloaded update could not be prepared for installation. It is kept; try again later." });
    // No updateError is emitted for this failure, although the presenter shows it.
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(m_launcher->launched.empty());
    EXPECT_TRUE(m_store->pending);
    EXPECT_EQ(sha256File(stagedPath()), sha256Hex(installerBytes));

    {
        const OneDescriptorLeft limit;
        // At exit the record is normally cleared whatever the launch does. A copy that could not
        // be made is the exception, since no launch was attempted.
        m_controller->installPendingUpdate();
    }
    EXPECT_TRUE(m_launcher->launched.empty());
    ASSERT_TRUE(m_store->pending);
    EXPECT_TRUE(std::filesystem::exists(stagedPath()));

    // With the limit restored, the same record and file lead to a start, without another check or
    // download.
    m_controller->installPendingUpdate();
    EXPECT_EQ(m_launcher->launched.size(), 1u);
    EXPECT_FALSE(m_store->pending);
}

// The installer kept after its sealed copy could not be made is the one a
// later check offers again: that check uses it, verified as it is, and
// downloads nothing.
TEST_F(UpdateControllerTest, ALaterCheckStartsTheKeptInstallerWithoutDownloadingItAgain)
{
    struct Case {
        const char* name;
        bool downloadFirst;
        bool interactive;
    };
    const Case cases[] = {
        { "a quiet check that downloads before asking", true, false },
        { "a check from the menu that asks first", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_store->downloadFirst = true;
        controller().checkForUpdates(false);
        settle();
        {
            const OneDescriptorLeft limit;
            answer(UpdateChoice::InstallNow);
        }
        ASSERT_EQ(m_states.back(), State::Failed);
        ASSERT_TRUE(m_store->pending);
        // The fakes keep counting across both cases, so the expectations below are relative to
        // these values. They are taken after the failed attempt, which itself needed a download
        // and a prompt.
        const std::size_t downloads = m_fetcher->downloads().size();
        const std::size_t launches = m_launcher->launched.size();
        const std::size_t prompts = m_presenter.prompts.size();

        m_store->downloadFirst = c.downloadFirst;
        // Uses the existing controller, which is in the Failed state; a check must be possible
        // from there. Even in ask-first mode it goes to ReadyToInstall, because there is nothing
        // left to download.
        m_controller->checkForUpdates(c.interactive);
        settle();
        EXPECT_EQ(m_fetcher->downloads().size(), downloads) << "the kept installer is not downloaded again";
        EXPECT_EQ(m_states.back(), State::ReadyToInstall);
        EXPECT_EQ(m_presenter.prompts.size(), prompts + 1);
        answer(UpdateChoice::InstallNow);
        ASSERT_EQ(m_launcher->launched.size(), launches + 1);
        EXPECT_EQ(m_launcher->launched.back().installerPath, stagedPath());
        EXPECT_EQ(m_fetcher->downloads().size(), downloads);
        EXPECT_FALSE(m_store->pending);
    }
}

TEST_F(UpdateControllerTest, AnotherInstallerOfferedIsDownloadedThoughOneIsKept)
{
    struct Case {
        const char* name;
        FeedEntry offer;
    };
    // The kept installer is reused only if both version and digest fit the offer. The second case
    // keeps version and URL and changes the digest alone. The served bytes do not match that
    // digest, so its download cannot verify; the test looks only at whether a download was made.
    const Case cases[] = {
        { "a newer version", { .version = "1.5.0", .url = "https://updates.example.org/dl/vantor_1.5.0_amd64.deb" } },
        { "the same version rebuilt", { .sha256 = sha256Hex("rebuilt installer bytes") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveFeed({});
        m_store->downloadFirst = true;
        controller().checkForUpdates(false);
        settle();
        {
            const OneDescriptorLeft limit;
            answer(UpdateChoice::InstallNow);
        }
        ASSERT_TRUE(m_store->pending);
        const std::size_t downloads = m_fetcher->downloads().size();

        serveFeed(c.offer);
        m_controller->checkForUpdates(false);
        settle();
        ASSERT_EQ(m_fetcher->downloads().size(), downloads + 1);
        EXPECT_EQ(m_fetcher->downloads().back().url, c.offer.url);
    }
}

TEST_F(UpdateControllerTest, LaunchFailureKeepsTheRecordForOneMoreTryAtExit)
{
    m_store->downloadFirst = true;
    // The fake launcher records the request and then reports this error, so launched counts
    // attempts and not successful starts.
    m_launcher->result = std::make_error_code(std::errc::permission_denied);
    controller().checkForUpdates(false);
    settle();
    answer(UpdateChoice::InstallNow);
    EXPECT_EQ(m_states.back(), State::Failed);
    EXPECT_EQ(m_presenter.errors,
        std::vector<std::string> { "Failed to start the installer: " + m_launcher->result.message() });
    ASSERT_TRUE(m_store->pending);
    EXPECT_EQ(m_launchedCallbacks, 0);

    m_controller->installPendingUpdate();
    // The attempt at exit is the last one. The record is cleared even though the launcher fails
    // again, which keeps an installer that cannot start from being tried at every exit; the second
    // call below finds nothing to do.
    EXPECT_EQ(m_launcher->launched.size(), 2u);
    EXPECT_FALSE(m_store->pending); // cleared whatever happened
    m_controller->installPendingUpdate();
    EXPECT_EQ(m_launcher->launched.size(), 2u);
}

TEST_F(UpdateControllerTest, MissingStagedInstaller)
{
    m_store->downloadFirst = true;
    controller().checkForUpdates(false);
    settle();
    std::filesystem::remove(stagedPath());
    // A pending update needs its file as well as its record, so this is false although the record
    // still exists.
    EXPECT_FALSE(m_controller->hasPendingUpdate());
    answer(UpdateChoice::InstallNow);
    EXPECT_EQ(m_states.back(), State::Failed);
    EXPECT_EQ(m_presenter.errors, std::vector<std::string> { "The downloaded update is missing." });
    EXPECT_TRUE(m_store->pending); // kept until exit
    m_controller->installPendingUpdate();
    EXPECT_FALSE(m_store->pending);
    EXPECT_TRUE(m_launcher->launched.empty());
}

TEST_F(UpdateControllerTest, LaunchInstallerWithoutAVerifiedRecordDoesNothing)
{
    m_store->downloadFirst = true;
    controller().checkForUpdates(false);
    settle();
    // The unverified case has to come first, because once the record is cleared there is no flag
    // left to change. The same prompt is answered in both rounds, and neither may emit a state,
    // show an error or start anything.
    for (bool clearRecord : { false, true }) {
        if (clearRecord)
            m_store->pending.reset();
        else
            m_store->pending->verified = false;
        const auto states = m_states;
        answer(UpdateChoice::InstallNow);
        EXPECT_EQ(m_states, states);
        EXPECT_TRUE(m_presenter.errors.empty());
        EXPECT_TRUE(m_launcher->launched.empty());
        EXPECT_FALSE(m_controller->hasPendingUpdate());
    }
}

TEST(UpdateControllerThreads, DownloadsOnAWorkerAndReportsInOrderOnTheUiThread)
{
    const auto dir = std::filesystem::temp_directory_path() / ("vantor-updates-threads-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto fetcher = std::make_shared<FakeFetcher>();
    fetcher->serve(appcastUrl, feedOf({}));
    fetcher->serve(appcastUrl + ".sig", "Z29vZA==");
    fetcher->serve(installerUrl, installerBytes);
    fetcher->progressReports = 50;
    auto store = std::make_shared<FakeStore>();
    // Downloading first means that no prompt has to be answered on the way to ReadyToInstall.
    store->downloadFirst = true;
    FakePresenter presenter;
    boost::asio::io_context ui;
    // Keeps the UI loop from returning while it has no handler and the workers are still busy; it
    // ends through stop() or the time limit.
    auto guard = boost::asio::make_work_guard(ui);
    const auto uiThread = std::this_thread::get_id();
    bool offThread = false;
    {
        // Declared before the controller, so it is destroyed after it and the executor stays valid
        // for as long as the controller uses it.
        vantor::ThreadPool pool(2);
        UpdateConfig config;
        config.currentVersion = parseVersion("1.0.0").value();
        config.appcastUrl = appcastUrl;
        config.channel = "stable";
        config.downloadDir = dir;
        UpdateController controller(std::move(config), fetcher, std::make_shared<FakeVerifier>(),
            std::make_shared<FakeLauncher>(), store, &presenter, pool.poolExecutor(), ui.get_executor());
        std::vector<std::uint64_t> received;
        controller.downloadProgress.connect([&](DownloadProgress p) {
            offThread |= std::this_thread::get_id() != uiThread;
            received.push_back(p.received);
        });
        controller.stateChanged.connect([&](State state) {
            offThread |= std::this_thread::get_id() != uiThread;
            // Both outcomes end the loop, so a failed download shows up in the assertions at once
            // and does not use up the 60 seconds.
            if (state == State::ReadyToInstall || state == State::Failed)
                ui.stop();
        });
        controller.checkForUpdates(false);
        ui.run_for(std::chrono::seconds(60));
        // The loop is stopped at the final state and later handlers would not run, so having all
        // 50 reports proves that they were delivered ahead of the completion.
        ASSERT_EQ(received.size(), 50u); // every report, before the completion
        // Counts may repeat, since 50 reports over 46 bytes cannot all differ, so the check is for
        // order and not for strict growth.
        EXPECT_TRUE(std::ranges::is_sorted(received));
        EXPECT_EQ(received.back(), installerBytes.size());
        EXPECT_TRUE(store->pending);
    }
    EXPECT_FALSE(offThread);
    std::filesystem::remove_all(dir);
}
