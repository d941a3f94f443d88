// Changes of the settings made in the database with the time each was made:
// one kept while the database was held and written late never writes over a
// value made after it, and one written twice changes nothing.

#include "foundation/settingsChange.h"
#include "foundation/settingsDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantor::SettingsChange;
using vantor::SettingsChangeOrigin;
using namespace vantor::settingsChange;

namespace {

// A value made now is written even over one with a later time, as after a clock was set back; a
// value made earlier has to win by its time.
constexpr auto now = SettingsChangeOrigin::madeNow;
constexpr auto late = SettingsChangeOrigin::madeEarlier;

/** A change made at `at` (any unit: only the order counts), written now or late. */
struct Step {
    SettingsChange change;
    std::int64_t at;
    SettingsChangeOrigin origin;
};

// Writes the steps in the order given, which may differ from the order of their times. Steps with
// the same time get the same stamp, which is how a case writes one change twice. The in-memory
// database starts empty and lasts as long as the returned connection.
vantor::SqliteConnection applied(const std::vector<Step>& steps)
{
    vantor::SqliteConnection db = vantor::openSettingsDatabase(":memory:");
    for (const Step& step : steps)
        vantor::applySettingsChange(db, {{step.at, "client", std::uint64_t(step.at)}, step.change}, step.origin);
    return db;
}

// The path follows from the name, so a case can remove "x" by naming /src/x. The last field is the
// same in all rows, so the expected order has to come from the times of the steps. The default
// limit is larger than any list used here.
RecordRecentRepository record(const std::string& name, std::size_t limit = 20)
{
    return {{std::nullopt, name, "", "/src/" + name, "today"}, limit};
}

// Takes over the row of each record and drops its limit; the order of the names becomes the order
// of the rows.
ReplaceRecentRepositories list(const std::vector<std::string>& names)
{
    ReplaceRecentRepositories change;
    for (const std::string& name : names)
        change.rows.push_back(record(name).row);
    return change;
}

// Keeps the order in which the database returns the rows, since the cases check places as well as
// names.
std::vector<std::string> recentNames(vantor::SqliteConnection& db)
{
    std::vector<std::string> names;
    for (const auto& row : vantor::doGetRecentRepositories(db))
        names.push_back(row.name);
    return names;
}

} // namespace

TEST(SettingsChangeApplyTest, AValueWrittenLateNeverWritesOverOneMadeAfterIt)
{
    // An empty string stands for a key that has no value, or for an empty list of SSH keys.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string theme;
        std::string windowX;
        std::string windowWidth;
        std::string sshKey;
    };
    // Times belong to single keys: a geometry made at 10 leaves the width of time 20 at 1200 but
    // still writes x as 7, which had no value. In the clock cases, light replaces dark and also
    // its time 30 with 20. That is why blue, made at 25, wins; against a kept 30 it would be left
    // out.
    const Case cases[] = {
        {"a value made earlier is left out", {{SetSetting {"theme", "light"}, 20, now}, {SetSetting {"theme", "dark"}, 10, late}},
         "light", "", "", ""},
        {"a value made later is written", {{SetSetting {"theme", "light"}, 20, now}, {SetSetting {"theme", "dark"}, 30, late}},
         "dark", "", "", ""},
        {"a removal made earlier leaves the value", {{SetSetting {"theme", "light"}, 20, now}, {RemoveSetting {"theme"}, 10, late}},
         "light", "", "", ""},
        {"a value written again changes nothing",
         {{SetSetting {"theme", "dark"}, 10, late}, {SetSetting {"theme", "light"}, 20, now}, {SetSetting {"theme", "dark"}, 10, late}},
         "light", "", "", ""},
        {"a value made now is written over a later one (a clock set back)",
         {{SetSetting {"theme", "dark"}, 30, late}, {SetSetting {"theme", "light"}, 20, now}}, "light", "", "", ""},
        {"and one made after it by that clock, written late, over it",
         {{SetSetting {"theme", "dark"}, 30, late}, {SetSetting {"theme", "light"}, 20, now}, {SetSetting {"theme", "blue"}, 25, late}},
         "blue", "", "", ""},
        {"the window's place writes each key whose value is older",
         {{SetSetting {"window.width", "1200"}, 20, now}, {SetWindowGeometry {{7, 8, 900, 600, false}}, 10, late}},
         "", "7", "1200", ""},
        {"a list replaced earlier is left out",
         {{ReplaceSshKeys {{{std::nullopt, "/new.pub"}}}, 20, now}, {ReplaceSshKeys {{{std::nullopt, "/old.pub"}}}, 10, late}},
         "", "", "", "/new.pub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto db = applied(c.steps);
        EXPECT_EQ(vantor::doGetSetting(db, "theme").value_or(""), c.theme);
        EXPECT_EQ(vantor::doGetSetting(db, "window.x").value_or(""), c.windowX);
        EXPECT_EQ(vantor::doGetSetting(db, "window.width").value_or(""), c.windowWidth);
        const auto keys = vantor::doGetSshKeys(db);
        // The list is tested for being empty first, because indexing an empty one is undefined.
        EXPECT_EQ(keys.empty() ? "" : keys[0].path, c.sshKey);
    }
}

// The recent list is in the order the repositories were opened: a record
// written late goes where its time puts it, and what was recorded, removed or
// replaced after it stays as that change left it.
TEST(SettingsChangeApplyTest, ARecentRepositoryWrittenLateTakesItsPlaceByTime)
{
    // The expected names run from the repository opened first to the one opened last.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> recent;
    };
    // A removal has to leave its time behind: x is recorded at 5 and removed at 20, so the record
    // of time 10 stays out although no row is left to compare it with. The same holds for /src/a,
    // removed before it was ever listed. In the limit case x, made at 10, would be a third row
    // beside 20 and 30 where two are allowed, and as the oldest it is the one dropped.
    const Case cases[] = {
        {"a record goes before one made after it", {{record("y"), 20, now}, {record("x"), 10, late}}, {"x", "y"}},
        {"a record goes after one made before it", {{record("y"), 20, now}, {record("x"), 30, late}}, {"y", "x"}},
        {"a record older than the folder's last one moves nothing",
         {{record("x"), 20, now}, {record("y"), 30, now}, {record("x"), 10, late}}, {"x", "y"}},
        {"a record written twice moves nothing",
         {{record("x"), 10, late}, {record("y"), 20, now}, {record("x"), 10, late}}, {"x", "y"}},
        {"a removal older than the folder's record leaves it", {{record("x"), 20, now}, {ForgetRecentRepository {"/src/x"}, 10, late}},
         {"x"}},
        {"a record older than the folder's removal does not bring it back",
         {{record("x"), 5, now}, {ForgetRecentRepository {"/src/x/"}, 20, now}, {record("x"), 10, late}}, {}},
        {"a list replaced earlier keeps what was recorded after it", {{record("z"), 20, now}, {list({"a", "b"}), 10, late}},
         {"a", "b", "z"}},
        {"a list replaced earlier leaves out what was removed after it",
         {{ForgetRecentRepository {"/src/a"}, 20, now}, {list({"a", "b"}), 10, late}}, {"b"}},
        {"a record older than the list's replacement changes nothing", {{list({"a", "b"}), 20, now}, {record("x"), 10, late}},
         {"a", "b"}},
        {"a record older than every row is the one the limit takes",
         {{record("a", 2), 20, now}, {record("b", 2), 30, now}, {record("x", 2), 10, late}}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database for each case, so times and removals of one cannot decide the outcome of
        // the next.
        auto db = applied(c.steps);
        EXPECT_EQ(recentNames(db), c.recent);
    }
}
