#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/repoSnapshot.h"

#include "common/textHelpers.h"

#include "tests/support/gitTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vantor::desktop;

namespace {

std::string feedSinkLines(const std::vector<ErrorLine>& lines, std::string target = {})
{
    auto sink = makeGitErrorSink(target);
    for (const auto& line : lines)
        sink(line);
    return target;
}

std::string feedSink(const std::vector<std::string>& lines, std::string target = {})
{
    return feedSinkLines(std::vector<ErrorLine>(lines.begin(), lines.end()), std::move(target));
}

/** A line written after a carriage return only, which a terminal shows in the place of the line before. */
ErrorLine rewriting(std::string text)
{
    ErrorLine line(std::move(text));
    line.rewritesLast = true;
    return line;
}

/** A history log record written with '|' where git puts its NUL field separators. */
std::string logRecord(std::string text)
{
    std::replace(text.begin(), text.end(), '|', '\0');
    return text;
}

} // namespace

TEST(GitErrorLines, RecognisesAndStripsGitsErrorPrefixes)
{
    struct Case {
        std::string_view line;
        bool isError;
        std::string_view stripped;
    };
    const Case cases[] = {
        { "fatal: not a git repository", true, "not a git repository" },
        { "error: failed to push some refs", true, "failed to push some refs" },
        { "remote: error: GH006: Protected branch", true, "GH006: Protected branch" },
        { "remote: fatal: denied", true, "denied" },
        { "remote: error:denied", true, "remote: error:denied" }, // no space: an error line that keeps its text
        { "error:", true, "error:" },
        { "error: ", true, "" },                                  // the prefix alone strips to nothing
        { "error: x", true, "x" },
        { "Error: capitalised", false, "Error: capitalised" },
        { "remote: Counting objects: 5", false, "remote: Counting objects: 5" },
        { "hint: use --force", false, "hint: use --force" },
        { "", false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(isGitErrorLine(c.line), c.isError);
        EXPECT_EQ(stripGitErrorPrefix(c.line), c.stripped);
    }
}

TEST(GitErrorSink, CollectsFromTheFirstErrorLineOn)
{
    EXPECT_EQ(feedSink({ "hint: advice before", "fatal: bad thing", "hint: advice after" }),
              "bad thing\nhint: advice after");
    EXPECT_EQ(feedSink({ "Receiving objects: 50%", "hint: advice" }), "");
    // "error: " alone strips to nothing yet still counts as a line.
    EXPECT_EQ(feedSink({ "error: one", "error: ", "error: three" }), "one\n\nthree");
    // The first line is appended without a separator, whatever the target held.
    EXPECT_EQ(feedSink({ "fatal: x" }, "old"), "oldx");
}

// Git writes no error line when a pre-commit or commit-msg hook refuses, and
// follows a pre-rebase hook's refusal with a line that says less than the hook:
// the failure shows what the hook wrote. Git's own chatter before an error line
// of its own, and progress and hints anywhere before it, stay out.
TEST(GitErrorSink, AFailureWithoutGitsErrorLineOrRefusedByAHookShowsWhatCameBefore)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message;
    };
    const Case cases[] = {
        { "a hook's one line", { "lint: trailing whitespace in a.c" }, "lint: trailing whitespace in a.c" },
        { "a hook's lines, progress and hints left out",
          { "Updating files:  50% (1/2)", "lint: 2 problems", "hint: advice", "-  a.c:3", "Enumerating objects: 3, done." },
          "lint: 2 problems\n-  a.c:3" },
        { "the first lines and the last", [] {
              std::vector<std::string> lines;
              for (int i = 1; i <= 12; ++i)
                  lines.push_back("line " + std::to_string(i));
              return lines;
          }(),
          "line 1\nline 2\nline 3\n…\nline 6\nline 7\nline 8\nline 9\nline 10\nline 11\nline 12" },
        { "git's line naming the hook after the hook's words",
          { "pre-rebase: not on a shared branch", "fatal: The pre-rebase hook refused to rebase." },
          "pre-rebase: not on a shared branch\nThe pre-rebase hook refused to rebase." },
        { "a reference-transaction hook", { "refs: no", "fatal: ref updates aborted by hook" },
          "refs: no\nref updates aborted by hook" },
        { "git's chatter before an error line of its own",
          { "From ../origin", " * branch            main       -> FETCH_HEAD", "hint: advice",
            "fatal: Need to specify how to reconcile divergent branches." },
          "Need to specify how to reconcile divergent branches." },
        { "a hook named after git's first error line", { "words", "error: first", "fatal: ref updates aborted by hook" },
          "first\nref updates aborted by hook" },
        { "nothing but progress and hints", { "Receiving objects: 100% (3/3), done.", "hint: x" }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedSink(c.lines), c.message);
    }
}

TEST(GitErrorSink, AHooksWordsAndGitsLineKeepTheirFirstLinesAndTheirEnd)
{
    // The hook's first lines, and its last beside git's one, within the bytes of a message;
    // a last line longer than them all keeps its head.
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i)
        lines.push_back("hook " + std::to_string(i));
    lines.push_back("fatal: The pre-rebase hook refused to rebase.");
    EXPECT_EQ(feedSink(lines), "hook 1\nhook 2\nhook 3\n…\nhook 7\nhook 8\nhook 9\nhook 10\nhook 11\nhook 12\n"
                               "The pre-rebase hook refused to rebase.");

    const std::string longWords = feedSink({ "short", std::string(2 * maxErrorMessageBytes, 'x'),
                                             "fatal: ref updates aborted by hook" });
    EXPECT_EQ(longWords, "short\n…\nref updates aborted by hook") << "the long line between gives way";

    const std::string alone = feedSink({ std::string(2 * maxErrorMessageBytes, 'y') });
    EXPECT_EQ(alone, std::string(maxErrorMessageBytes, 'y') + std::string(vantor::cutMarker));
}

TEST(GitErrorLines, TellsProgressAndHintsFromOtherLines)
{
    const std::pair<std::string_view, bool> cases[] = {
        { "Receiving objects:  50% (1/2)", true },
        { "Counting objects: 100% (3/3), done.", true },
        { "remote: Compressing objects: 100% (2/2), done.", true },
        { "Enumerating objects: 3, done.", true },
        { "Enumerating objects: 12", true },
        { "Updating files: 100%", true },
        { "hint: use --force", true },
        { "lint: 3 errors in a.c", false },
        { "coverage: 80% of lines", false },
        { "Total 3 (delta 0), reused 0 (delta 0), pack-reused 0", false },
        { "Switched to branch 'main'", false },
        { "no colon at all", false },
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(isGitProgressOrHintLine(line), expected);
    }
}

// However many lines git, or a hook, writes, the message keeps the first three
// and the last seven, and says where it left lines out: never a line from the middle.
TEST(GitErrorSink, KeepsTheFirstLinesAndTheLast)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 100000; ++i)
        lines.push_back("error: line " + std::to_string(i));
    const std::string message = feedSink(lines);
    std::string expected = "line 1\nline 2\nline 3\n…";
    for (int i = 99994; i <= 100000; ++i)
        expected += "\nline " + std::to_string(i);
    EXPECT_EQ(message, expected);
    EXPECT_EQ(feedSink({ "error: one", "two", "error: three" }), "one\ntwo\nthree") << "ten lines or fewer are all kept";
}

// The words keep what a terminal would show of what git and its hooks wrote,
// its first lines and its last: a verdict written first, a reason written
// last, a progress line once, and binary bytes as a count of all written.
TEST(GitErrorSink, KeepsTheVerdictTheReasonAndACountOfWhatIsNoText)
{
    struct Case {
        const char* name;
        std::vector<ErrorLine> lines;
        std::string message;
    };
    const auto verdictAndNames = [] {
        std::vector<ErrorLine> lines { ErrorLine("lint: the commit is refused, 30 files lack a licence header:") };
        for (int i = 1; i <= 30; ++i)
            lines.emplace_back("src/file" + std::to_string(i) + ".c");
        return lines;
    };
    const auto reasonLast = [] {
        std::vector<ErrorLine> lines;
        for (int i = 1; i <= 199; ++i)
            lines.emplace_back("checked file " + std::to_string(i));
        lines.emplace_back("lint: file 200 has no licence header; commit refused");
        return lines;
    };
    const auto progressThenReason = [] {
        std::vector<ErrorLine> lines { ErrorLine("Cleaning up: 491/500") };
        for (int i = 492; i <= 500; ++i)
            lines.push_back(rewriting("Cleaning up: " + std::to_string(i) + "/500"));
        lines.emplace_back("lint: 3 files left dirty");
        return lines;
    };
    // 1000 lines of bytes that are no text, the line feeds between them, and
    // lines that read as text by chance among them, all written as one blob.
    const std::string byChance = "x\x01K#(q\x92 x" + std::string(30, '7'); // text but for bytes in two places
    const auto junk = [&](std::string last) {
        std::vector<ErrorLine> lines;
        for (int i = 0; i < 1000; ++i)
            lines.emplace_back(i % 100 == 50 ? std::string("xK") : i % 250 == 120 ? byChance : std::string(100, '\xFF'));
        lines.emplace_back(std::move(last));
        return lines;
    };
    const std::uint64_t junkBytes = 986 * 100 + 10 * 2 + 4 * byChance.size() + 999;
    const Case cases[] = {
        { "a verdict written first", verdictAndNames(),
          "lint: the commit is refused, 30 files lack a licence header:\nsrc/file1.c\nsrc/file2.c\n…\nsrc/file24.c\n"
          "src/file25.c\nsrc/file26.c\nsrc/file27.c\nsrc/file28.c\nsrc/file29.c\nsrc/file30.c" },
        { "a reason written last", reasonLast(),
          "checked file 1\nchecked file 2\nchecked file 3\n…\nchecked file 194\nchecked file 195\nchecked file 196\n"
          "checked file 197\nchecked file 198\nchecked file 199\nlint: file 200 has no licence header; commit refused" },
        { "progress rewritten with carriage returns", progressThenReason(), "Cleaning up: 500/500\nlint: 3 files left dirty" },
        { "rewritten after git's error line", { ErrorLine("error: hook said"), ErrorLine("step 1/2"), rewriting("step 2/2") },
          "hook said\nstep 2/2" },
        { "binary bytes, then a reason", junk("lint: 2 binary files staged by mistake; commit refused"),
          "[" + std::to_string(junkBytes) + " bytes that are not text]\nlint: 2 binary files staged by mistake; commit refused" },
        { "binary bytes, then a short reason", junk("refused"),
          "[" + std::to_string(junkBytes) + " bytes that are not text]\nrefused" },
        { "binary bytes, then words with a byte that is no UTF-8", junk("lint: caf\xE9\xE9 is not allowed in a file name"),
          "[" + std::to_string(junkBytes) + " bytes that are not text]\nlint: caf\xE9\xE9 is not allowed in a file name" },
        { "binary bytes after git's error line", [&] {
              std::vector<ErrorLine> lines = junk("the end");
              lines.insert(lines.begin(), ErrorLine("fatal: bad object"));
              return lines;
          }(),
          "bad object\n[" + std::to_string(junkBytes) + " bytes that are not text]\nthe end" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedSinkLines(c.lines), c.message);
    }
}

TEST(GitErrorSink, AnOverlongMessageKeepsTheHeadOfItsFirstLineAndItsLastLine)
{
    // A fatal line of megabytes must not become a task's message whole, nor push out git's last line.
    std::string message = feedSink({ "fatal: " + std::string(1 << 20, 'x'), "fatal: after the cut" });
    EXPECT_EQ(message, std::string(maxErrorMessageBytes / 2, 'x') + std::string(vantor::cutMarker) + "\nafter the cut");
    EXPECT_EQ(feedSink({ "fatal: " + std::string(1 << 20, 'x') }),
              std::string(maxErrorMessageBytes, 'x') + std::string(vantor::cutMarker));
}

TEST(GitErrorSink, CopiesComposeOneMessage)
{
    std::string target;
    auto sink = makeGitErrorSink(target);
    sink(std::string("fatal: first"));
    auto copy = sink;
    copy(std::string("more from the copy"));
    sink(std::string("more from the original"));
    EXPECT_EQ(target, "first\nmore from the copy\nmore from the original");
}

// What git or a hook wrote is shown as words: what is not text is left out or
// summed up, never shown as a row of replacement glyphs, one a byte.
TEST(ReadableWords, LeavesOutOrSumsUpWhatIsNotText)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string words;
    };
    const Case cases[] = {
        { "text as it is", "lint: 3 problems\n\ta.c:1: tab\n\xD7\x94\xD7\xA7 ok", "lint: 3 problems\n\ta.c:1: tab\n\xD7\x94\xD7\xA7 ok" },
        { "colours left out", "\x1b[1;31merror\x1b[0m: bad\x1b(B", "error: bad(B" },
        { "a byte that is no UTF-8", "caf\xE9 is not allowed", "caf\uFFFD is not allowed" },
        { "a run of them reads one", "caf\xE9\xE9\xFF is not allowed", "caf\uFFFD is not allowed" },
        { "control characters left out", "ring\a\b\x7F the bell, then go on\r", "ring the bell, then go on" },
        // A sequence cut where the kept text ends, or begins.
        { "a sequence cut short", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m \xC3\n\xA9tude finale", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m \uFFFD\n\uFFFDtude finale" },
        { "a NUL makes a line junk", std::string("PK\x03\x04\0\0abc", 9) + "\nreason", "[9 bytes that are not text]\nreason" },
        { "lines of junk are summed up as one, with the line feeds between them",
          "\xFF\xFE\xFD\xFC\n\x80\x81\x01x\n\x9F\nreason\n", "[11 bytes that are not text]\nreason\n" },
        { "one byte", "\xFF", "[1 byte that is not text]" },
        { "blank lines stay", "a\n\nb\n", "a\n\nb\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readableWords(c.bytes), c.words);
    }
}

TEST(AuthenticationFailure, MatchesGitsWordingExactly)
{
    EXPECT_TRUE(isAuthenticationFailure("fatal: Authentication failed for 'https://x/'"));
    EXPECT_TRUE(isAuthenticationFailure("remote: UNAUTHENTICATED"));
    EXPECT_TRUE(isAuthenticationFailure("fatal: could not read Username for 'https://x': terminal prompts disabled"));
    EXPECT_FALSE(isAuthenticationFailure("fatal: authentication failed"));
    EXPECT_FALSE(isAuthenticationFailure("fatal: repository not found"));
}

TEST(AuthenticationFailure, NamesTheServerGitCouldNotAuthenticateWith)
{
    struct Case { std::string_view line; std::optional<std::string> url; };
    const Case cases[] = {
        { "fatal: Authentication failed for 'https://host/r.git/'", "https://host/r.git/" },
        { "fatal: could not read Username for 'http://127.0.0.1:8080': terminal prompts disabled", "http://127.0.0.1:8080" },
        { "remote: UNAUTHENTICATED", std::nullopt },                       // no server named
        { "fatal: repository 'https://host/r.git/' not found", std::nullopt }, // not an authentication failure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(authenticationFailureUrl(c.line), c.url);
    }
}

TEST(Progress, ReadsTheLastPercentageAndMapsFetchPhases)
{
    struct Case {
        std::string_view line;
        std::optional<int> percent;
        std::optional<int> fetch;
    };
    const Case cases[] = {
        { "Receiving objects:  50% (5/10)", 50, 35 },
        { "Receiving objects: 100% (10/10), 1.2 MiB | 3 MiB/s, done.", 100, 70 },
        { "Resolving deltas:  50% (1/2)", 50, 85 },
        { "Resolving deltas:   1% (1/100)", 1, 70 },
        { "Resolving deltas: 100% (2/2), done.", 100, 100 },
        { "remote: Counting objects:  40% (2/5)", 40, std::nullopt }, // other phases give no progress
        { "Receiving objects: 10% then 20%", 20, 14 },                // the last percentage counts
        { "Receiving objects: 250%", 100, 70 },                        // clamped
        { "Receiving objects: -5%", 5, 3 },                            // the sign is not part of it
        { "%Receiving objects: 50%", 50, 35 },                         // a leading % is skipped, not the end
        { "% 42%", 42, std::nullopt },
        { "%%7%", 7, std::nullopt },
        { "Receiving objects: 99999999999% 40%", 40, 28 },             // an overflowing number is skipped
        { "Receiving objects: 99999999999%", std::nullopt, std::nullopt },
        { "Receiving objects: %", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parsePercent(c.line), c.percent);
        EXPECT_EQ(parseFetchProgress(c.line), c.fetch);
    }
}

TEST(HistoryLogArgs, BuildsTheFormatAndTheRange)
{
    const std::string format = "--pretty=format:%H%x00%an%x00%at%x00%s%x00%P";
    using Args = std::vector<std::string>;
    EXPECT_EQ(historyLogArgs(std::nullopt, std::nullopt, std::nullopt), (Args { "log", format }));
    EXPECT_EQ(historyLogArgs("base", std::nullopt, 50), (Args { "log", format, "--max-count=50", "base..HEAD" }));
    EXPECT_EQ(historyLogArgs("base", "tip", std::nullopt), (Args { "log", format, "base..tip" }));
    EXPECT_EQ(historyLogArgs(std::nullopt, "--all", 0), (Args { "log", format, "--max-count=0", "--all" }));
}

TEST(ParseCommitRecord, SplitsWellFormedAndToleratedLines)
{
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'C');
    struct Case {
        std::string line;
        bool parses;
        std::string_view author, subject;
        std::int64_t time;
        std::size_t parents;
    };
    const Case cases[] = {
        { logRecord(a + "|" "Ann Lee|" "1700000000|" "Fix it|" + b), true, "Ann Lee", "Fix it", 1700000000, 1 },
        { logRecord(a + "|" "Ann|" "1|" "root|"), true, "Ann", "root", 1, 0 },               // root commit
        { logRecord(a + "|" "Ann|" "1||" + b + " " + c), true, "Ann", "", 1, 2 },               // empty subject, merge
        { logRecord(a + "|" "Ann|" "1|" "s|" + b + "  zz " + c), true, "Ann", "s", 1, 2 },      // bad piece skipped
        { logRecord(a + "|" " Ann |" "x|" "s|"), true, " Ann ", "s", 0, 0 },                   // untrimmed; bad time is 0
        // Git keeps every control byte but NUL in names and subjects: the old separator 0x1F is text.
        { logRecord(a + "|" "Ann|" "1|" "sub\x1Fject|" + b), true, "Ann", "sub\x1Fject", 1, 1 },
        { logRecord(a + "|" "Evil\x1F" "1000000000\x1F" "Fake|" "1|" "s|" + b + " " + c), true,
          "Evil\x1F" "1000000000\x1F" "Fake", "s", 1, 2 },
        { logRecord(a + "|" "Ann|" "1|" "s|" + b + "\r"), true, "Ann", "s", 1, 0 },            // CR stays with the parent
        { logRecord(a + "|" "Ann|" "1|" "s"), false, "", "", 0, 0 },                                // three separators
        { logRecord("abc|" "Ann|" "1|" "s|"), false, "", "", 0, 0 },                              // short id
        { "", false, "", "", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto record = parseCommitRecord(c.line);
        ASSERT_EQ(record.has_value(), c.parses);
        if (!record)
            continue;
        EXPECT_EQ(record->id, *parsePartialSHA1(a));
        EXPECT_EQ(record->author, c.author);
        EXPECT_EQ(record->subject, c.subject);
        EXPECT_EQ(record->authorTime, c.time);
        EXPECT_EQ(record->parents.size(), c.parents);
        // The views point into the caller's line.
        EXPECT_GE(record->author.data(), c.line.data());
        EXPECT_LE(record->author.data(), c.line.data() + c.line.size());
    }
}

class HistoryLogFormat : public vantor::testing::GitTest {};

TEST_F(HistoryLogFormat, RealGitOutputParsesIntoRecords)
{
    auto repo = sandbox.makeRepo("repo");
    auto ids = sandbox.makeCommits(repo, 2);
    sandbox.branch(repo, "side", ids[0]);
    sandbox.checkout(repo, "side");
    auto sideId = sandbox.commitFile(repo, "side.txt", "x", "Side work");
    sandbox.checkout(repo, "main");
    // Git keeps the byte 0x1F in names and subjects: it must not split a record.
    sandbox.git(repo, { "merge", "--no-ff", "-m", "Merge side\x1F" "with a unit separator", "side" },
                { "GIT_AUTHOR_NAME=Evil\x1F" "1000000000\x1F" "Fake" });

    auto args = historyLogArgs(std::nullopt, std::nullopt, std::nullopt);
    std::string log = sandbox.git(repo, args);
    const auto lines = splitLines(log); // the records' views point into these
    std::vector<ParsedCommit> records;
    for (const auto& line : lines)
        if (auto record = parseCommitRecord(line))
            records.push_back(*record);

    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].subject, "Merge side\x1F" "with a unit separator");
    EXPECT_EQ(records[0].author, "Evil\x1F" "1000000000\x1F" "Fake");
    EXPECT_NE(records[0].authorTime, 1000000000);
    ASSERT_EQ(records[0].parents.size(), 2u);
    EXPECT_EQ(records[0].parents[0], *parsePartialSHA1(ids[1]));
    EXPECT_EQ(records[0].parents[1], *parsePartialSHA1(sideId));
    EXPECT_TRUE(records.back().parents.empty());
    EXPECT_GT(records[0].authorTime, records.back().authorTime);
}

TEST(TextHelpers, TrimSplitAndCut)
{
    EXPECT_EQ(trimView(" \t\r\nx y\n\r\t "), "x y");
    EXPECT_EQ(trimView("\v x \f"), "\v x \f"); // only space, tab, CR and LF are blank
    EXPECT_EQ(trimView(" \n "), "");

    using Lines = std::vector<std::string>;
    EXPECT_EQ(splitLines("a\r\nb\n\n\r\nc"), (Lines { "a", "b", "c" }));
    EXPECT_EQ(splitLines("one"), (Lines { "one" }));
    EXPECT_EQ(splitLines("a\r\r\n"), (Lines { "a\r" })); // only one CR is removed
    EXPECT_TRUE(splitLines("").empty());

    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(splitOn("a\t\tb", '\t'), (Pieces { "a", "b" }));
    EXPECT_EQ(splitOn("/", '/'), Pieces {});
    EXPECT_EQ(splitOn("", '/'), Pieces {});
    EXPECT_EQ(splitOn("/x/y/", '/'), (Pieces { "x", "y" }));
    EXPECT_EQ(splitOn(std::string_view("a\0b\0", 4), '\0'), (Pieces { "a", "b" }));
}

TEST(TextHelpers, ParseIntOrZero)
{
    struct Case {
        std::string_view text;
        int value;
    };
    const Case cases[] = {
        { "12abc", 12 }, { " -7 ", -7 }, { "abc", 0 }, { "+5", 0 }, { "- 5", 0 }, { "-", 0 },
        { "2147483647", 2147483647 }, { "2147483648", 0 }, { "-2147483648", -2147483647 - 1 }, { "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIntOrZero(c.text), c.value);
    }
    EXPECT_EQ(parseInt64OrZero("1700000000123"), 1700000000123);
    EXPECT_EQ(parseInt64OrZero("99999999999999999999"), 0);
}

TEST(TextHelpers, SanitizeUtf8ReplacesEveryBadByte)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        { "plain", "plain" },
        { "\x80", fffd },                                          // lone continuation byte
        { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },                // valid 4-byte sequence
        { "\xC1\x81", fffd + fffd },                               // overlong "A"
        { "\xED\xA0\x80", fffd + fffd + fffd },                    // a surrogate
        { "\xE2\x82", fffd + fffd },                               // truncated at the end
        { "\xE2\x82x", fffd + fffd + "x" },                        // truncated before ASCII
        { "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd },         // above U+10FFFF
        { "caf\xC3\xA9 \xFF", "caf\xC3\xA9 " + fffd },
        { std::string("a\0b", 3), std::string("a\0b", 3) },        // NUL is ASCII
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(sanitizeUtf8(c.bytes), c.expected);
    }
}

TEST(AheadBehind, ReadsEachCountThatIsPresent)
{
    int ahead = -1, behind = -1;
    parseAheadBehind("[ahead 2, behind 4]", ahead, behind);
    EXPECT_EQ(ahead, 2);
    EXPECT_EQ(behind, 4);

    ahead = 9, behind = 9;
    parseAheadBehind("[behind 4]", ahead, behind);
    EXPECT_EQ(ahead, 9);
    EXPECT_EQ(behind, 4);
}

TEST(RemoteUrl, SplitsOwnerPathAndName)
{
    struct Case {
        std::string_view url, ownerPath, name;
    };
    const Case cases[] = {
        { "https://github.com/owner/repo.git", "github.com/owner/", "repo" },
        { "git@github.com:owner/repo.git", "github.com/owner/", "repo" },
        { "ssh://git@host:2222/group/sub/repo.git", "host/2222/group/sub/", "repo" }, // the port becomes a piece
        { "  https://user:pw@host/a/b  ", "host/a/", "b" },
        { "/srv/git/project", "srv/git/", "project" },
        { "repo", "", "repo" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string ownerPath = "old", name = "old";
        parseRemoteUrl(c.url, ownerPath, name);
        EXPECT_EQ(ownerPath, c.ownerPath);
        EXPECT_EQ(name, c.name);
    }
    for (std::string_view untouched : { "", "   ", "https:///" }) {
        std::string ownerPath = "old", name = "old";
        parseRemoteUrl(untouched, ownerPath, name);
        EXPECT_EQ(ownerPath, "old");
        EXPECT_EQ(name, "old");
    }
}

TEST(ParseCommitLine, FillsADisplayRow)
{
    const std::string a(40, 'a'), b(40, 'b');
    struct Case {
        std::string line;
        bool parses;
        std::string_view id, author, subject, initials;
        bool isMerge;
    };
    const Case cases[] = {
        { logRecord(a + "|" "Ann Lee|" "1700000000|" "Fix it|" + b), true, a, "Ann Lee", "Fix it", "AL", false },
        { logRecord(a + "|" " Bo |" "1|" " |" + b + " " + b), true, a, "Bo", "", "B", true },    // empty subject, merge
        { logRecord(a + "|" "Ann|" "1|" "root|"), true, a, "Ann", "root", "A", false },           // root commit
        { logRecord("  short |" "Ann|" "1|" "s|"), true, "short", "Ann", "s", "A", false },        // id is not checked
        { logRecord(a + "x|" "Ann|" "1|" "s|" "|" "extra"), true, a, "Ann", "s", "A", false }, // cut to 40
        { logRecord(a + "|" "Ann|" "1|" "s"), false, "", "", "", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto row = parseCommitLine(c.line);
        ASSERT_EQ(row.has_value(), c.parses);
        if (!row)
            continue;
        EXPECT_EQ(std::string_view(row->id.data(), c.id.size()), c.id);
        for (std::size_t i = c.id.size(); i < row->id.size(); ++i)
            EXPECT_EQ(row->id[i], '\0');
        EXPECT_EQ(row->author, c.author);
        EXPECT_EQ(row->subject, c.subject);
        EXPECT_EQ(row->initials, c.initials);
        EXPECT_EQ(row->isMerge, c.isMerge);
        EXPECT_FALSE(row->date.empty());
        EXPECT_EQ(row->laneCount, 1);
        EXPECT_TRUE(row->edges.empty() && row->branches.empty());
    }
}

TEST(ParseCommitLines, KeepsTheRowsThatParseWhateverTheLineEnds)
{
    const std::string a(40, 'a'), b(40, 'b');
    const std::string line1 = logRecord(a + "|Ann|1|one|" + b);
    const std::string line2 = logRecord(b + "|Bo|2|two|");
    for (const std::string& newline : { std::string("\n"), std::string("\r\n") }) {
        auto rows = parseCommitLines(line1 + newline + "garbage" + newline + line2);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].subject, "one");
        EXPECT_EQ(rows[1].subject, "two");
    }
}

TEST(CountStatusLines, ClassifiesEachPorcelainLineOnce)
{
    RepoSnapshot snapshot;
    snapshot.modified = 1; // counts are added to
    countStatusLines("?? new.txt\nA  added.txt\nAA both.txt\nUU conflict.txt\nDD gone.txt\n"
                     " D deleted.txt\nD  staged-delete.txt\nR  old -> new\n M changed.txt\nX\n",
                     snapshot);
    EXPECT_EQ(snapshot.added, 2);
    EXPECT_EQ(snapshot.conflicted, 3);
    EXPECT_EQ(snapshot.deleted, 2);
    EXPECT_EQ(snapshot.modified, 3);
    EXPECT_FALSE(snapshot.clean);

    RepoSnapshot empty;
    empty.clean = false;
    countStatusLines("\n", empty);
    EXPECT_TRUE(empty.clean);
}

TEST_F(HistoryLogFormat, StatusOfARealWorkTreeIsCounted)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "kept.txt", "1", "first");
    sandbox.commitFile(repo, "removed.txt", "1", "second");
    sandbox.writeFile(repo, "kept.txt", "2");
    sandbox.writeFile(repo, "untracked.txt", "x");
    std::filesystem::remove(repo / "removed.txt");

    RepoSnapshot snapshot;
    countStatusLines(sandbox.git(repo, { "status", "--porcelain" }), snapshot);
    EXPECT_EQ(snapshot.modified, 1);
    EXPECT_EQ(snapshot.added, 1);
    EXPECT_EQ(snapshot.deleted, 1);
    EXPECT_FALSE(snapshot.clean);
}
