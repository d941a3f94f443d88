// Writes of the settings database that another program's lock kept out, on a
// real database held from a second connection: told as not saved, kept in
// the order they were asked for, and made once the database answers.

#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/deferredSettingsWrites.h"
#include "foundation/settingsStore.h"
#include "foundation/sqliteConnection.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"
#include "tests/support/gitSandbox.h"

#include <stdexcept>

using vantor::desktop::DeferredSettingsWrites;

namespace {

// Sets two connections on one database file: the store, which the deferred writes go through, and
// another whose exclusive transaction locks the store out. The sandbox is declared first because
// the paths of both come from it, and members are destroyed in reverse order, so it also outlives
// them.
class DeferredSettingsWritesTest : public vantor::test::KitFixture {
protected:
    DeferredSettingsWritesTest() { store.setUiThread(); }

    /** Saves a write that adds `word` to the setting "words", reading it when it is made. */
    void saveWord(DeferredSettingsWrites& writes, const std::string& word)
    {
        // The word is captured by value, since a write that has to wait runs long after this call
        // has returned.
        writes.save(&window, assetsDir, "The word " + word, [this, word] {
            store.setSetting("words", store.getSetting("words").value_or("") + word + " ");
        });
    }
    void saveTheme(DeferredSettingsWrites& writes, const std::string& theme)
    {
        writes.save(&window, assetsDir, "The theme", [this, theme] { store.setTheme(theme); });
    }
    std::vector<std::string> toastLines()
    {
        std::vector<std::string> lines;
        for (const auto& toast : window.toaster().toasts())
            lines.push_back(toast->title() + ": " + toast->message());
        return lines;
    }
    // Moves the fixture's time on by one retry interval, so that a waiting write gets its next
    // try.
    void waitARetry() { advance(int(DeferredSettingsWrites::retryInterval.count())); }

    vantor::testing::GitSandbox sandbox;
    vantor::SettingsStore store { sandbox.path("vantor.db") };
    vantor::SqliteConnection other { sandbox.path("vantor.db").string() }; // another program's
    std::filesystem::path assetsDir = std::filesystem::path(vantor::test::assetPath("error.svg")).parent_path();
};

} // namespace

TEST_F(DeferredSettingsWritesTest, WritesTheLockKeptOutAreToldAndMadeInOrderOnceTheDatabaseAnswers)
{
    int madeLater = 0;
    // The callback counts rounds of late writes, not single writes: four wait below and it is
    // called once. A write made at once does not call it.
    DeferredSettingsWrites writes([&] { ++madeLater; });
    saveWord(writes, "one");
    EXPECT_EQ(store.getSetting("words"), "one ") << "a free database is written at once";

    // From here until ROLLBACK the store cannot write.
    other.execute("BEGIN EXCLUSIVE");
    saveTheme(writes, "dark");
    saveWord(writes, "two");
    saveTheme(writes, "light");
    saveWord(writes, "three");
    EXPECT_TRUE(writes.hasWaiting());
    // Four writes wait but three toasts show: the two about the theme have the same text and
    // appear once.
    EXPECT_EQ(toastLines(), (std::vector<std::string> { "Not saved: The theme was not saved: database is locked.",
                                                        "Not saved: The word two was not saved: database is locked.",
                                                        "Not saved: The word three was not saved: database is locked." }));
    // This try meets the lock again. The writes keep their places, and neither the callback nor a
    // further toast tells of it.
    waitARetry();
    EXPECT_TRUE(writes.hasWaiting()) << "still held";
    EXPECT_EQ(madeLater, 0);
    other.execute("ROLLBACK");

    waitARetry();
    EXPECT_FALSE(writes.hasWaiting());
    EXPECT_EQ(madeLater, 1);
    EXPECT_EQ(store.getSetting("words"), "one two three ");
    EXPECT_EQ(store.theme(), "light") << "the newer theme, not the older one asked for before it";
    EXPECT_EQ(toastLines().size(), 3u) << "made later without a word";

    // Let go before the retry: the next write makes those that wait first, then itself.
    other.execute("BEGIN EXCLUSIVE");
    saveWord(writes, "four");
    other.execute("ROLLBACK");
    saveWord(writes, "five");
    EXPECT_FALSE(writes.hasWaiting());
    EXPECT_EQ(store.getSetting("words"), "one two three four five ");
}

TEST_F(DeferredSettingsWritesTest, AWriteThatFailsForAnotherReasonIsToldAndDropped)
{
    DeferredSettingsWrites writes;
    // Only a locked database makes a write wait. Any other exception is told with its own text,
    // and the write is not tried again.
    writes.save(&window, assetsDir, "The answer", [] { throw std::runtime_error("disk full"); });
    EXPECT_FALSE(writes.hasWaiting());
    EXPECT_EQ(toastLines(), (std::vector<std::string> { "Not saved: The answer was not saved: disk full." }));
}

TEST_F(DeferredSettingsWritesTest, WritesStillWaitingAreTriedOnceMoreWhenTheyGo)
{
    {
        // The inner scope ends the object's life before the check. The lock is let go first and no
        // retry interval passes, so it can only be the destructor that makes the write.
        DeferredSettingsWrites writes;
        other.execute("BEGIN EXCLUSIVE");
        saveWord(writes, "kept");
        ASSERT_TRUE(writes.hasWaiting());
        other.execute("ROLLBACK");
    }
    EXPECT_EQ(store.getSetting("words"), "kept ");
}
