/*
 * Matches a query against commits and refs by scanning them one after another, ignoring ASCII
 * case. Both commit searches go through one template, searchRows, which lowers the query once and
 * then tests each row's id, subject, author and date text, in that order. Date texts come from a
 * DateTextMatcher built for that one search, which rejects impossible queries up front and caches
 * what it formats. Refs are scanned by kind, each kind with its own cap. Text comparison ends in
 * containsLowered, which relies on its caller having lowered the needle.
 */
#include "desktop/history/historySearch.h"

#include "common/dateFormat.h"
#include "common/isolatedName.h"
#include "common/textHelpers.h"
#include "desktop/history/commitIdText.h"
#include "desktop/loader/repoSnapshot.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cctype>

namespace vantor::desktop {

namespace {

constexpr std::string_view labelSeparator = "  \xC2\xB7  "; // two spaces, U+00B7, two spaces

// tolower of the C locale, which the program keeps, as a table: the search
// calls it for every byte of every subject.
constexpr std::array<char, 256> lowerTable = [] {
    std::array<char, 256> table {};
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return table;
}();

char lower(char c)
{
    // Without the cast, a byte from 0x80 up, as in UTF-8 text, would be a negative index where
    // char is signed.
    return lowerTable[static_cast<unsigned char>(c)];
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = lower(c);
    return result;
}

/** containsIgnoreCase with a needle that is lowercase already. */
bool containsLowered(std::string_view text, std::string_view needle)
{
    if (needle.empty())
        return true;
    // Must come before `last` is computed: the subtraction is unsigned and would wrap to a huge
    // value for a needle longer than the text.
    if (needle.size() > text.size())
        return false;
    const char first = needle[0];
    // Trying both cases of the first byte directly skips most positions without a table lookup.
    // For a needle starting with a digit or a non-ASCII byte the two are the same.
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - ('a' - 'A')) : first;
    // The last position where the needle still fits, so text[i + k] stays in range: "Fix bug" (7)
    // and "bug" (3) give 4, which is where the match starts.
    const std::size_t last = text.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (text[i] != first && text[i] != firstUpper)
            continue;
        std::size_t k = 1;
        while (k < needle.size() && lower(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

/** The query's hex digits match the start of the id's hex text. */
bool idStartsWith(const PartialSHA1& id, std::string_view loweredHex)
{
    // Exactly the 40 digits, with no terminator. `loweredHex` must not be longer, or the view
    // below would run past the array; searchRows checks the length before calling.
    char text[40];
    writeCommitIdText(id, text);
    return std::string_view(text, loweredHex.size()) == loweredHex;
}

/**
 * Whether a query occurs in a row's date text, formatting as few dates as it
 * can. A query with a byte that no date text of the current format contains
 * (most words and ids) is answered without formatting anything; otherwise the
 * texts are cached per minute, which is exact because every format here
 * changes only at whole minutes (relative ones at multiples of a minute of
 * age, measured from one `now` taken for the whole search).
 */
class DateTextMatcher {
public:
    explicit DateTextMatcher(std::string_view loweredQuery)
        : m_query(loweredQuery)
        , m_format(dateFormat())
        , m_now(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count())
    {
        // couldOccur reads m_format, so it runs once the members are initialised.
        m_possible = couldOccur(loweredQuery);
    }

    bool matches(std::int64_t time)
    {
        if (!m_possible)
            return false;
        return containsLowered(text(time), m_query);
    }

    // Works whatever m_possible says, since searchRows also calls it for rows that matched by id,
    // subject or author.
    std::string text(std::int64_t time)
    {
        std::optional<std::int64_t> key = cacheKey(time);
        if (!key)
            return formatCommitDate(time, m_now);
        // Each key has one slot, and a later key with the same remainder overwrites it. Time
        // 1,700,000,000 has key 28,333,333 and slot 1301; a commit 4096 minutes away shares that
        // slot, while nearby minutes get slots of their own.
        Entry& entry = m_cache[static_cast<std::uint64_t>(*key) % m_cache.size()];
        if (!entry.valid || entry.key != *key) {
            entry.key = *key;
            entry.text = formatCommitDate(time, m_now);
            entry.valid = true;
        }
        return entry.text;
    }

private:
    struct Entry {
        std::int64_t key = 0;
        bool valid = false;
        std::string text;
    };

    // The minute that decides the text, or nothing when the text must be formatted afresh. In the
    // relative format an age of 3725 seconds gives key 62.
    std::optional<std::int64_t> cacheKey(std::int64_t time) const
    {
        if (m_format == DateFormat::Relative) {
            std::int64_t age = m_now - time;
            // Also takes in commits dated after m_now, whose age is negative.
            if (age < 60)
                return std::nullopt; // seconds count here
            return age / 60;
        }
        // Time zones have kept whole-minute offsets since the early 1970s.
        if (time < 100'000'000)
            return std::nullopt;
        return time / 60;
    }

    // A necessary condition only: it looks at length and bytes, not their order. With relative
    // dates "fix" is ruled out by its f, while "merge" passes, since all its letters occur in the
    // alphabet, and merely costs the formatting. A wrong no would lose matches, so the alphabet
    // and length must cover everything formatCommitDate can produce for the format.
    bool couldOccur(std::string_view loweredQuery) const
    {
        std::string_view alphabet;
        std::size_t longest = 0;
        switch (m_format) {
        case DateFormat::Iso8601: // "2023-11-14 22:13"
            alphabet = "0123456789-: ";
            longest = 16;
            break;
        case DateFormat::Locale: // "Nov 14, 2023"
            alphabet = "0123456789 ,janfebmraprmyjunjulaugsepoctnovdec";
            longest = 13;
            break;
        case DateFormat::Relative: // "now", "3 days ago", "2 years, 1 month ago"
            alphabet = "0123456789 ,now seconds minutes hours days weeks months years ago";
            longest = 40;
            break;
        }
        if (loweredQuery.size() > longest)
            return false;
        std::bitset<256> allowed;
        for (char c : alphabet)
            allowed.set(static_cast<unsigned char>(c));
        for (char c : loweredQuery) {
            if (!allowed.test(static_cast<unsigned char>(c)))
                return false;
        }
        return true;
    }

    std::string m_query;
    DateFormat m_format;
    std::int64_t m_now;
    bool m_possible = true;
    std::array<Entry, 4096> m_cache;
};

// `Store` is a CommitStore or its Snapshot; both offer size, recordAt, subjectAt and authorAt.
template<typename Store>
std::vector<SearchResult> searchRows(const Store& store, std::string_view query, std::size_t maximum,
                                     std::size_t firstRow, const std::stop_token& stop)
{
    constexpr std::size_t rowsBetweenStopChecks = 4096;
    std::vector<SearchResult> results;
    if (query.empty() || maximum == 0)
        return results;
    const std::string needle = lowered(query);
    // The length limit also protects idStartsWith, whose buffer holds 40 digits.
    const bool idQuery = isAllHex(query) && query.size() <= 40;
    // On the heap because the matcher holds 4096 cache entries inline, a lot for a thread's stack.
    auto dates = std::make_unique<DateTextMatcher>(needle);

    for (std::size_t row = firstRow; row < store.size() && results.size() < maximum; ++row) {
        // Counted from firstRow, so the first row visited is checked too and a stop requested
        // beforehand yields no results.
        if ((row - firstRow) % rowsBetweenStopChecks == 0 && stop.stop_requested())
            break;
        const CommitRecord& record = store.recordAt(row);
        std::string_view subject = store.subjectAt(row);
        std::string_view author = store.authorAt(row);
        // The date comes last because it may need formatting; the short circuit spares that for
        // rows already matched.
        bool match = (idQuery && idStartsWith(record.id, needle)) || containsLowered(subject, needle)
            || containsLowered(author, needle) || dates->matches(record.authorTime);
        if (!match)
            continue;
        std::string id = commitIdText(record.id);
        // Initialisers run in the order written, so `detail` reads `id` before `target` moves it
        // away. Keep that order.
        results.push_back(SearchResult {
            .kind = SearchResult::Kind::Commit,
            .title = std::string(subject),
            // The author isolated: a right-to-left name never takes the date beside it along.
            .detail = joinLabels(std::string_view(id).substr(0, 8), isolatedName(author), dates->text(record.authorTime)),
            .target = std::move(id),
            .isCommit = true,
        });
    }
    return results;
}

} // namespace

std::vector<SearchResult> searchCommitStore(const CommitStore::Snapshot& store, std::string_view query, std::size_t maximum,
                                            std::size_t firstRow, std::stop_token stop)
{
    return searchRows(store, query, maximum, firstRow, stop);
}

std::vector<SearchResult> searchCommitStore(const CommitStore& store, std::string_view query, std::size_t maximum)
{
    // A default stop_token has no stop state, so this search runs until the rows or the maximum
    // are exhausted.
    return searchRows(store, query, maximum, 0, std::stop_token());
}

std::vector<SearchResult> searchRefs(const RepoSnapshot& snapshot, std::string_view query, std::size_t maximumPerKind)
{
    std::vector<SearchResult> results;
    // Needed because containsIgnoreCase finds the empty needle in every name, which would list
    // refs up to the cap.
    if (query.empty())
        return results;

    std::size_t found = 0;
    for (const BranchInfo& branch : snapshot.branches) {
        if (found >= maximumPerKind)
            break;
        if (!containsIgnoreCase(branch.name, query))
            continue;
        results.push_back({SearchResult::Kind::Branch, branch.name, branch.upstream, branch.name, false});
        ++found;
    }

    // One count for all remotes together. The break below leaves only the inner loop; later
    // remotes then stop at their first branch.
    found = 0;
    for (const RemoteInfo& remote : snapshot.remotes) {
        for (const std::string& branch : remote.branches) {
            if (found >= maximumPerKind)
                break;
            // Matching the joined name lets "origin/ma" find "origin/main", and "origin" alone
            // find every branch of that remote, up to the cap.
            std::string name = remote.name + "/" + branch;
            if (!containsIgnoreCase(name, query))
                continue;
            results.push_back({SearchResult::Kind::Remote, name, {}, name, false});
            ++found;
        }
    }

    found = 0;
    for (const std::string& tag : snapshot.tags) {
        if (found >= maximumPerKind)
            break;
        if (!containsIgnoreCase(tag, query))
            continue;
        results.push_back({SearchResult::Kind::Tag, tag, {}, tag, false});
        ++found;
    }
    return results;
}

// Lowers the needle on each call, which is why searchRows calls containsLowered with a needle it
// lowered once.
bool containsIgnoreCase(std::string_view text, std::string_view needle)
{
    return containsLowered(text, lowered(needle));
}

// An empty middle part leaves no doubled separator, but `first` is taken as it is: when it is
// empty, the result starts with a separator if another part follows.
std::string joinLabels(std::string_view first, std::string_view second, std::string_view third)
{
    std::string result(first);
    for (std::string_view part : {second, third}) {
        if (part.empty())
            continue;
        result.append(labelSeparator).append(part);
    }
    return result;
}

} // namespace vantor::desktop
