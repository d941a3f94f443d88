#include "desktop/git/taskRegistry.h"

#include "common/textHelpers.h"
#include "desktop/git/gitOutputParsers.h"

#include "tests/support/hungShare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace vantor::desktop;

namespace {

/** Records the registry's signals in order: "changed" and "finished:<id>". */
struct SignalLog {
    explicit SignalLog(TaskRegistry& registry)
    {
        registry.changed.connect([this] { events.push_back("changed"); });
        registry.taskFinished.connect([this](const TaskRegistry::Task& task) {
            events.push_back("finished:" + std::to_string(task.id));
        });
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

std::vector<std::uint64_t> visibleIds(const TaskRegistry& registry)
{
    std::vector<std::uint64_t> ids;
    for (const auto& task : registry.tasks())
        ids.push_back(task.id);
    return ids;
}

using Ids = std::vector<std::uint64_t>;

} // namespace

TEST(TaskRegistry, IdsGrowAcrossBothListsAndAreNeverReused)
{
    TaskRegistry registry;
    EXPECT_EQ(registry.addTask("a", {}, 0, {}, true), 1u);
    registry.completeTask(1); // erases the background task
    EXPECT_EQ(registry.addTask("b", {}, 0, {}, false), 2u);
    registry.removeTask(2);
    EXPECT_EQ(registry.addTask("c", {}, 0, {}, false), 3u);
}

TEST(TaskRegistry, TrimsOnlyFinishedTasksAndOnlyOnRegistration)
{
    TaskRegistry registry;
    for (int i = 0; i < 11; ++i)
        registry.addTask("t", {}, 1, {}, false);
    for (std::uint64_t id = 1; id <= 11; ++id)
        registry.completeTask(id);
    EXPECT_EQ(registry.tasks().size(), 11u); // finishing never trims

    registry.addTask("new", {}, 1, {}, false); // 12 in the list: the two oldest finished go
    EXPECT_EQ(visibleIds(registry), (Ids { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));

    // The oldest task still runs: the oldest finished one behind it is erased instead.
    TaskRegistry mixed;
    for (int i = 0; i < 10; ++i)
        mixed.addTask("t", {}, 1, {}, false);
    for (std::uint64_t id = 3; id <= 10; ++id)
        mixed.failTask(id, "x");
    mixed.addTask("new", {}, 1, {}, false);
    EXPECT_EQ(visibleIds(mixed), (Ids { 1, 2, 4, 5, 6, 7, 8, 9, 10, 11 }));

    // Nothing finished: the list grows past ten.
    TaskRegistry busy;
    for (int i = 0; i < 13; ++i)
        busy.addTask("t", {}, 1, {}, false);
    EXPECT_EQ(busy.tasks().size(), 13u);
}

TEST(TaskRegistry, FinishingAnnouncesVisibleTasksBeforeChanged)
{
    TaskRegistry registry;
    bool cancelled = false;
    auto id = registry.addTask("Fetch", [&] { cancelled = true; }, 1, "/repo", false);
    registry.setProgress(id, 40);
    SignalLog log(registry);

    registry.completeTask(id);
    EXPECT_EQ(log.take(), (std::vector<std::string> { "finished:1", "changed" }));
    const auto& task = registry.tasks().front();
    EXPECT_EQ(task.status, TaskStatus::succeeded);
    EXPECT_EQ(task.progress, 100);
    EXPECT_FALSE(task.cancel);
    EXPECT_TRUE(task.messages.empty());

    auto failing = registry.addTask("Push", {}, 1, "/repo", false);
    registry.setProgress(failing, 40);
    log.take();
    registry.failTask(failing, "rejected");
    EXPECT_EQ(log.take(), (std::vector<std::string> { "finished:2", "changed" }));
    EXPECT_EQ(registry.tasks().back().progress, 40);
    ASSERT_EQ(registry.tasks().back().messages.size(), 1u);
    EXPECT_EQ(registry.tasks().back().messages[0].level, 2);
    EXPECT_EQ(registry.tasks().back().messages[0].text, "rejected");

    // A background task is erased when it finishes and never announced.
    auto background = registry.addTask("Stage", {}, 3, "/repo", true);
    log.take();
    registry.completeTask(background);
    EXPECT_EQ(log.take(), (std::vector<std::string> { "changed" }));
    EXPECT_FALSE(registry.isRunning(background));
    EXPECT_FALSE(cancelled);
}

TEST(TaskRegistry, ASlotMayRemoveTheTaskItIsToldAbout)
{
    TaskRegistry registry;
    std::string seenTitle;
    registry.taskFinished.connect([&](const TaskRegistry::Task& task) {
        registry.removeTask(task.id);
        registry.addTask("another", {}, 0, {}, false);
        seenTitle = task.title; // still valid: the slot holds a copy
    });
    auto id = registry.addTask("Fetch", {}, 1, {}, false);
    registry.completeTask(id);
    EXPECT_EQ(seenTitle, "Fetch");
    EXPECT_EQ(visibleIds(registry), (Ids { 2 }));
}

TEST(TaskRegistry, ProgressIsClampedAndOnlyForRunningTasks)
{
    TaskRegistry registry;
    auto id = registry.addTask("t", {}, 1, {}, false);
    registry.setProgress(id, 150);
    EXPECT_EQ(registry.tasks()[0].progress, 100);
    registry.setProgress(id, -5);
    EXPECT_EQ(registry.tasks()[0].progress, 0);
    registry.failTask(id, "x");
    SignalLog log(registry);
    registry.setProgress(id, 50);
    EXPECT_EQ(registry.tasks()[0].progress, 0);
    EXPECT_TRUE(log.take().empty());
}

TEST(TaskRegistry, RestartKeepsTheTaskInPlace)
{
    TaskRegistry registry;
    int firstCancels = 0, secondCancels = 0;
    registry.addTask("before", {}, 0, {}, false);
    auto id = registry.addTask("Push", [&] { ++firstCancels; }, 1, "/repo", false);
    registry.addTask("after", {}, 0, {}, false);
    registry.setProgress(id, 30);
    registry.addMessage(id, 0, "note");
    registry.toggleExpanded(id);

    registry.restartTask(id, {}); // an empty cancel function keeps the old one
    const auto& task = registry.tasks()[1];
    EXPECT_EQ(task.id, id);
    EXPECT_EQ(task.status, TaskStatus::running);
    EXPECT_FALSE(task.progress);
    EXPECT_TRUE(task.messages.empty());
    EXPECT_TRUE(task.expanded);
    task.cancel();
    EXPECT_EQ(firstCancels, 1);

    registry.restartTask(id, [&] { ++secondCancels; });
    registry.tasks()[1].cancel();
    EXPECT_EQ(secondCancels, 1);
}

TEST(TaskRegistry, UnknownIdsChangeNothingAndEmitNothing)
{
    TaskRegistry registry;
    registry.addTask("t", {}, 1, {}, false);
    SignalLog log(registry);
    registry.removeTask(99);
    registry.completeTask(99);
    registry.setProgress(99, 5);
    registry.restartTask(99, {});
    registry.toggleExpanded(99);
    registry.addMessage(99, 0, "x");
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(registry.isRunning(99));
    EXPECT_EQ(registry.tasks().size(), 1u);
}

TEST(TaskRegistry, AdmissionMatrix)
{
    // canStart[new class][running class] on the same repository, visible and background alike.
    const bool expected[4][4] = {
        { true, true, true, true },    // read-only always starts
        { true, true, false, false },  // remote-only beside read-only and remote-only
        { true, false, false, false }, // refs: only beside read-only
        { true, false, false, false }, // work tree: only beside read-only
    };
    for (bool background : { false, true }) {
        for (int running = 0; running < 4; ++running) {
            TaskRegistry registry;
            registry.addTask("running", {}, running, "/repo", background);
            registry.addTask("other repository", {}, 3, "/elsewhere", false);
            auto finished = registry.addTask("finished", {}, 3, "/repo", false);
            registry.failTask(finished, "x"); // finished tasks never block
            for (int newClass = 0; newClass < 4; ++newClass) {
                SCOPED_TRACE(::testing::Message() << "new " << newClass << ", running " << running
                                                << (background ? " in the background" : ""));
                EXPECT_EQ(registry.canStart(newClass, "/repo"), expected[newClass][running]);
                EXPECT_TRUE(registry.canStart(newClass, "/third"));
            }
            EXPECT_EQ(registry.hasRunningTaskFor("/repo"), running != 0);
        }
    }
}

// The window asks about its repository by the path it opened; pages, the
// sidebar and the runners register theirs as they spell it. Any spelling of
// one folder is that folder, whichever registered and whichever asks.
TEST(TaskRegistry, OneRepositoryUnderEverySpelling)
{
    const std::filesystem::path repo = "/work/repo";
    const std::filesystem::path spellings[] = { repo, repo / "", repo / ".", repo / "sub" / "..", "/work/./repo/", "/work//repo" };
    for (const std::filesystem::path& registered : spellings) {
        TaskRegistry registry;
        registry.addTask("Commit", {}, 3, registered, false);
        for (const std::filesystem::path& asked : spellings) {
            SCOPED_TRACE(::testing::Message() << "registered " << registered << ", asked " << asked);
            EXPECT_FALSE(registry.canStart(1, asked));
            EXPECT_TRUE(registry.hasRunningTaskFor(asked));
        }
        EXPECT_TRUE(registry.canStart(3, repo / "sub"));    // another folder
        EXPECT_TRUE(registry.canStart(3, "/work/repo2"));   // a prefix is not the same repository
        EXPECT_TRUE(registry.canStart(3, "/work"));
        EXPECT_TRUE(registry.canStart(3, ""));
    }
}

// A repository on a share that stopped answering is registered, asked about
// and admitted against from the text of its path: the registry lives on the
// UI thread, which a look-up there would hold until the share answers.
TEST(TaskRegistry, NeverAsksTheFileSystem)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const std::filesystem::path repo = share.path() / "gone" / "repo";
    std::atomic<bool> answered = false;
    bool running = false;
    bool admitted = true;
    std::thread asking([&] {
        TaskRegistry registry;
        registry.addTask("Fetch", {}, 2, repo / "", false);
        running = registry.hasRunningTaskFor(repo);
        admitted = registry.canStart(3, repo / ".");
        answered = true;
    });
    // A look-up the registry asks for holds it until the share goes: whichever comes first tells.
    while (!answered && share.heldLookups() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::size_t lookups = share.heldLookups();
    share.stop(); // lets a held look-up fail, so the thread ends
    asking.join();
    EXPECT_EQ(lookups, 0u) << "the registry asked the share about the repository";
    EXPECT_TRUE(running);
    EXPECT_FALSE(admitted);
}

TEST(TaskRegistry, MessagesOfAnyLengthAreCut)
{
    TaskRegistry registry;
    auto id = registry.addTask("a", {}, 0, {}, false);
    registry.addMessage(id, 0, std::string(1 << 20, 'i'));
    registry.failTask(id, std::string(1 << 20, 'f'));
    const auto& messages = registry.tasks().front().messages;
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& message : messages) {
        EXPECT_EQ(message.text.size(), maxErrorMessageBytes + vantor::cutMarker.size());
        EXPECT_TRUE(message.text.ends_with(vantor::cutMarker));
    }
}
