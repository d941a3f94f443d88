/*
 * Checks the desktop history search on commits and on refs, together with the text helpers it
 * rests on. Commit tests fill a CommitStore, either from the log of a sandbox git repository or
 * row by row, then compare the titles, targets and details that searchCommitStore returns. Date
 * texts depend on the process-wide date format and the time zone, so tests that search for dates
 * pin both through a scope object first. The ref test builds a RepoSnapshot by hand and passes it
 * to searchRefs. Lists are compared whole, so result order counts as much as content.
 */
#include "common/dateFormat.h"
#include "common/textHelpers.h"
#include "desktop/history/commitIdText.h"
#include "desktop/history/historySearch.h"
#include "desktop/loader/repoSnapshot.h"
#include "tests/support/gitTest.h"
#include "tests/support/history/historyTestSupport.h"
#include "tests/support/scopedTimeZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>

using vantor::DateFormat;
using vantor::desktop::CommitStore;
using vantor::desktop::ParsedCommitBatch;
using vantor::desktop::RepoSnapshot;
using vantor::desktop::SearchResult;
using vantor::desktop::searchCommitStore;
using vantor::desktop::searchRefs;
using vantor::testing::testId;

namespace {

/** Dates in UTC and the given format for the length of a test. */
class DateFormatScope {
public:
    // Members initialise in declaration order, so the zone is already UTC when the old format is
    // saved. On the way out the destructor body restores the format before m_zone is destroyed.
    explicit DateFormatScope(DateFormat format)
        : m_saved(vantor::dateFormat())
    {
        vantor::setDateFormat(format);
    }
    ~DateFormatScope() { vantor::setDateFormat(m_saved); }

private:
    vantor::testing::ScopedTimeZone m_zone {"UTC"};
    DateFormat m_saved;
};

// Keeps the result order, so comparing with a literal list checks the order too.
std::vector<std::string> titles(const std::vector<SearchResult>& results)
{
    std::vector<std::string> out;
    for (const auto& result : results)
        out.push_back(result.title);
    return out;
}

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

TEST(HistorySearchHelpers, MatchBytesAsTheSearchBoxDoes)
{
    EXPECT_TRUE(vantor::desktop::containsIgnoreCase("Fix the Parser", "PARSER"));
    EXPECT_TRUE(vantor::desktop::containsIgnoreCase("anything", ""));
    EXPECT_FALSE(vantor::desktop::containsIgnoreCase("ab", "abc"));
    // The letters are C3 9C and C3 BC in UTF-8, so they differ in a byte that ASCII case folding
    // leaves alone. The literals are split because "b" and "e" are hex digits and would otherwise
    // be read as part of the escape.
    EXPECT_FALSE(vantor::desktop::containsIgnoreCase("\xC3\x9C" "ber", "\xC3\xBC" "ber")); // no Unicode folding
    EXPECT_EQ(vantor::desktop::joinLabels("a", "", "c"), "a  \xC2\xB7  c");
    EXPECT_EQ(vantor::desktop::joinLabels("a", "b", ""), "a  \xC2\xB7  b");
}

class HistorySearchGit : public vantor::testing::GitTest {};

TEST_F(HistorySearchGit, FindsCommitsByIdSubjectAuthorAndDate)
{
    DateFormatScope dates(DateFormat::Iso8601);
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a", "1", "Add the parser");
    sandbox.commitFile(repo, "b", "2", "fix crash in 3f2a handler");
    sandbox.commitFile(repo, "c", "3", "\xC3\x9C" "ber alles");
    sandbox.writeFile(repo, "d", "4");
    sandbox.git(repo, {"add", "d"});
    // Only the author is overridden, which lets the cases below tell this commit from the others
    // by author name.
    sandbox.git(repo, {"commit", "-q", "-m", "Other author", "--author", "Zed Quux <z@example.invalid>"});
    CommitStore store;
    store.append(ParsedCommitBatch(vantor::testing::gitHistoryLog(sandbox, repo), 4));
    std::string headId = sandbox.headId(repo);
    std::string upperPrefix = headId.substr(0, 5);
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : upperPrefix)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        std::string query;
        std::vector<std::string> titles;
    };
    // Expected titles run from the newest commit to the oldest, the reverse of the order in which
    // they were made. The date query relies on the ISO format and UTC set above.
    const std::vector<Case> cases = {
        {"", {}},
        {"PARSER", {"Add the parser"}},
        {"3F2A", {"fix crash in 3f2a handler"}},            // hex, but found in the subject
        {"add", {"Add the parser"}},
        {upperPrefix, {"Other author"}},                       // an id prefix in upper case
        {headId + "0", {}},                                    // 41 digits: only text could match
        {"zed qu", {"Other author"}},                          // author name
        {"2023-11-14 22:", {"Other author", "\xC3\x9C" "ber alles", "fix crash in 3f2a handler", "Add the parser"}},
        {"\xC3\xBC" "ber", {}},                                // a different non-ASCII letter
        {"vantor test", {"\xC3\x9C" "ber alles", "fix crash in 3f2a handler", "Add the parser"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(titles(searchCommitStore(store, c.query, 100)), c.titles);
    }

    // at() throws on an empty result, where indexing would be undefined behaviour.
    auto hit = searchCommitStore(store, upperPrefix, 100).at(0);
    EXPECT_EQ(hit.kind, SearchResult::Kind::Commit);
    EXPECT_TRUE(hit.isCommit);
    EXPECT_EQ(hit.target, headId);
    EXPECT_EQ(hit.detail, headId.substr(0, 8) + "  \xC2\xB7  Zed Quux  \xC2\xB7  " + vantor::formatCommitDate(store.recordAt(0).authorTime));
}

TEST(HistorySearch, ReturnsTheNewestMatchesUpToTheMaximum)
{
    CommitStore store;
    // Each row is one second older than the one before, so row 0 is the newest. Odd rows have no
    // author, and 150 matching rows exceed the limit of 100 used below.
    for (std::uint32_t i = 0; i < 150; ++i)
        store.append(testId(i), i % 2 ? "" : "Ann", 1700000000 - i, "change " + std::to_string(i), {});
    auto results = searchCommitStore(store, "change", 100);
    // An assertion that ends the test here, because front(), back() and results[1] below need a
    // filled list.
    ASSERT_EQ(results.size(), 100u);
    EXPECT_EQ(results.front().title, "change 0");
    EXPECT_EQ(results.back().title, "change 99");
    EXPECT_TRUE(searchCommitStore(store, "change", 0).empty());
    EXPECT_TRUE(searchCommitStore(CommitStore(), "change", 10).empty());
    // Without an author the detail has no empty middle part.
    std::string id = vantor::desktop::commitIdText(store.recordAt(1).id);
    EXPECT_EQ(results[1].detail, id.substr(0, 8) + "  \xC2\xB7  " + vantor::formatCommitDate(store.recordAt(1).authorTime));
}

// The search skips and caches date texts for speed; it must find exactly the
// rows a plain scan of formatCommitDate finds, in every date format.
TEST(HistorySearch, DateMatchesEqualAPlainScan)
{
    const std::int64_t now = nowSeconds();
    // The fixed seed repeats the same ages and query choices on each run; only the current time
    // differs.
    std::mt19937_64 random(5);
    CommitStore store;
    std::vector<std::int64_t> times;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // Half a minute off every minute boundary of the age, so that the
        // search's own clock, read a little later, formats the same texts.
        std::int64_t minutesAgo;
        // The ranges overlap on purpose of coverage: 1 to 59 minutes, up to 40 days, up to nine
        // years, and from 5,000,000 minutes ahead to 27,999,999 back. The casts make the last
        // subtraction signed; unsigned, it would wrap for future dates. Rows are therefore not in
        // time order.
        switch (i % 4) {
        case 0: minutesAgo = 1 + std::int64_t(random() % 59); break;          // minutes ago
        case 1: minutesAgo = std::int64_t(random() % (40 * 1440)); break;     // days and weeks
        case 2: minutesAgo = std::int64_t(random() % (9LL * 365 * 1440)); break;
        default: minutesAgo = std::int64_t(random() % 33'000'000) - 5'000'000; break; // since 1970, some ahead
        }
        // With minutesAgo 3 the age is 210 seconds, midway between 180 and 240, so a clock read
        // less than 30 seconds later still sees three whole minutes.
        std::int64_t time = now - 30 - 60 * minutesAgo;
        times.push_back(time);
        // Author and subject stay empty, so only the id or the date text can match, which is all
        // the plain scan below looks at.
        store.append(testId(i), "", time, "", {});
    }
    for (DateFormat format : {DateFormat::Relative, DateFormat::Iso8601, DateFormat::Locale}) {
        DateFormatScope scope(format);
        std::vector<std::string> queries = {"ago", "days", "year", "month", "2019", "2019-", ":3", "Nov", "OCT 1",
                                            ", 20", "now", "1 week", "weeks ago", "2 years, 1", "x", "3f", "0", ""};
        for (int i = 0; i < 40; ++i) {
            std::string text = vantor::formatCommitDate(times[random() % times.size()], now);
            std::size_t start = random() % text.size();
            // The length runs from 1 to what is left after start, so the piece is never empty: for
            // 10 characters and start 7 it is 1 to 3.
            queries.push_back(text.substr(start, 1 + random() % (text.size() - start)));
        }
        for (const std::string& query : queries) {
            SCOPED_TRACE(std::to_string(int(format)) + " '" + query + "'");
            std::vector<std::string> expected;
            // An empty query must find nothing, yet containsIgnoreCase accepts an empty needle, so
            // the loop condition rules it out.
            for (std::size_t row = 0; row < store.size() && !query.empty(); ++row) {
                std::string id = vantor::desktop::commitIdText(store.recordAt(row).id);
                // The id is cut to the query's length, which turns the substring test into a
                // prefix test. A query longer than the id cannot match.
                bool idMatch = vantor::isAllHex(query) && vantor::desktop::containsIgnoreCase(id.substr(0, query.size()), query);
                if (idMatch || vantor::desktop::containsIgnoreCase(vantor::formatCommitDate(times[row], now), query))
                    expected.push_back(id);
            }
            std::vector<std::string> found;
            // With the store's size as the maximum, no match is cut off.
            for (const auto& result : searchCommitStore(store, query, store.size()))
                found.push_back(result.target);
            EXPECT_EQ(found, expected);
        }
    }
}

TEST(HistorySearch, FindsRefsByKindWithAMaximumEach)
{
    RepoSnapshot snapshot;
    // Only branch 0 has an upstream, which is expected as its detail below.
    for (int i = 0; i < 30; ++i)
        snapshot.branches.push_back({"feature/" + std::to_string(i), i == 0 ? "origin/feature/0" : "", 0, 0, false, i == 0});
    snapshot.branches.push_back({"main", "origin/main", 0, 0, true, true});
    snapshot.remotes.push_back({"origin", "u", "u", {"main", "feature/1"}});
    snapshot.remotes.push_back({"fork", "v", "v", {"main"}});
    for (int i = 0; i < 30; ++i)
        snapshot.tags.push_back("v1." + std::to_string(i));

    auto all = searchRefs(snapshot, "e", 25);
    ASSERT_EQ(all.size(), 25u + 1u); // 25 of the 30 "feature/" branches, then "origin/feature/1"
    EXPECT_EQ(all[0], (SearchResult {SearchResult::Kind::Branch, "feature/0", "origin/feature/0", "feature/0", false}));

    // The local branch "main" tracks "origin/main" but is not found, so an upstream name alone
    // does not make a branch match.
    auto remotes = searchRefs(snapshot, "origin/ma", 25);
    ASSERT_EQ(remotes.size(), 1u);
    EXPECT_EQ(remotes[0], (SearchResult {SearchResult::Kind::Remote, "origin/main", "", "origin/main", false}));
    // The remote branches are origin/main, origin/feature/1 and fork/main; "main" and the tags
    // have no slash.
    EXPECT_EQ(titles(searchRefs(snapshot, "/", 25)).size(), 25u + 3u); // branches with a slash, then every remote branch

    // The upper-case "V" finds lower-case tags, and the first five of 30 come back in snapshot
    // order.
    auto tags = searchRefs(snapshot, "V1.", 5);
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[0].kind, SearchResult::Kind::Tag);
    EXPECT_EQ(tags[0].target, "v1.0");
    EXPECT_TRUE(searchRefs(snapshot, "", 25).empty());
}
