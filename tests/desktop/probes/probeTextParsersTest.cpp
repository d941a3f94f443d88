/*
 * Checks the pure text functions that turn the output of git, ssh-add and gpg commands into values
 * and short summaries. No command is run: each test feeds literal output through a table of cases
 * and compares the result. The tests share no state, so they can run in any order. Several tables
 * repeat a case with LF, CRLF and no line end, so that the parsers stay independent of platform
 * and of a cut-off last line.
 */
#include "desktop/probes/probeTextParsers.h"

#include <gtest/gtest.h>

using namespace vantor::desktop;
using namespace std::string_view_literals;

TEST(ProbeTextParsers, TrimTrailingWhitespace)
{
    // The views point at string literals, which live as long as the program. A row built from a
    // temporary std::string would dangle by the time the loop reads it.
    struct Case { std::string_view text, expected; };
    // Spaces, CR and LF are removed in any mix from the end, until another character stops the
    // run: "name\t \n" loses the newline and the space but keeps the tab.
    const Case cases[] = {
        { "manager\n", "manager" },
        { "ssh\r\n", "ssh" },
        { "  lead \n \r", "  lead" }, // leading blanks stay
        { "name\t", "name\t" },       // a tab ends the run
        { "name\t \n", "name\t" },
        { "\n\r ", "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trimTrailingWhitespace(c.text), c.expected);
    }
}

TEST(ProbeTextParsers, CountLines)
{
    struct Case { std::string_view text; std::size_t lines; };
    // A last line without a newline counts too: "a=1\nb=2\nc=3" has two newlines and an open tail,
    // which makes 3, while "a=1\n" stays at 1.
    const Case cases[] = {
        { "", 0 },
        { "a=1", 1 },
        { "a=1\n", 1 },
        { "a=1\nb=2\nc=3", 3 },
        { "a=1\r\nb=2\r\n", 2 },
        { "\n", 1 },
        { "\n\n", 2 }, // blank lines count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(countLines(c.text), c.lines);
    }
}

// `git config --list -z`: the first-run scan stores what it lists, and the
// pages' identity comes from it.
TEST(ProbeTextParsers, ParseConfigListing)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Entries is a vector of pairs, so the comparison checks the order as well as the contents.
    struct Case { std::string_view what, output; Entries entries; };
    // The sv suffix keeps the embedded NULs; a plain literal would be measured up to the first NUL
    // and lose the later entries. NUL ends an entry and the first newline splits key from value,
    // so later newlines stay in the value. A key set twice is overwritten in place: New takes the
    // slot of Old, ahead of user.email.
    const Case cases[] = {
        { "entries in order", "user.name\nAnn Lee\0init.defaultbranch\nmain\0"sv,
          { { "user.name", "Ann Lee" }, { "init.defaultbranch", "main" } } },
        { "a key without a value", "core.bare\0core.eol\nlf\0"sv, { { "core.bare", "" }, { "core.eol", "lf" } } },
        { "a value of several lines", "alias.two\nfirst\nsecond\0"sv, { { "alias.two", "first\nsecond" } } },
        { "set twice: the last value, the first place", "user.name\nOld\0user.email\ne\0user.name\nNew\0"sv,
          { { "user.name", "New" }, { "user.email", "e" } } },
        { "an empty value", "user.name\n\0"sv, { { "user.name", "" } } },
        { "no final NUL", "gc.auto\n0"sv, { { "gc.auto", "0" } } },
        { "nothing", ""sv, {} },
    };
    for (const auto& c : cases) {
        // The label is traced because the output itself holds NULs and newlines.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseConfigListing(c.output), c.entries);
    }
}

// The one reading of `git --version`: the first-run probes and the settings
// page's check of a picked git both use it.
TEST(ProbeTextParsers, StripGitVersionPrefix)
{
    struct Case { std::string_view output, version; };
    // The version runs from just after the marker to the next blank or line end, so "2.45.1 (Apple
    // Git-154)" gives "2.45.1". An empty result means that no version was found.
    const Case cases[] = {
        { "git version 2.39.5\n", "2.39.5" },
        { "git version 2.45.1.windows.1\r\n", "2.45.1.windows.1" },
        { "git version 2.45.1.windows.1", "2.45.1.windows.1" }, // no line end
        { "git version 2.45.1 (Apple Git-154)\n", "2.45.1" },
        { "warning: x\ngit version 2.40.0\n", "2.40.0" },       // found wherever it stands
        { "warning: x\r\ngit version 2.40.0\r\n", "2.40.0" },
        { "git version 1\ngit version 2\n", "1" },               // the first marker counts
        { "Git Version 2.40.0\n", "" },                          // case-sensitive
        { "git version", "" },                                    // shorter than the prefix with its space
        { "git version \n", "" },                                // the marker, then the line ends
        { "git  version 2.1\n", "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(stripGitVersionPrefix(c.output), c.version);
    }
}

TEST(ProbeTextParsers, FormatIdentity)
{
    struct Case { std::string_view name, email, expected; };
    // Both parts are trimmed before the test for emptiness, so "\n" and " \r\n" together give
    // "none", just as two empty strings do.
    const Case cases[] = {
        { "Ann\n", "ann@example.org\n", "Ann <ann@example.org>" },
        { "Ann\n", "", "Ann" },
        { "", "ann@example.org\n", "<ann@example.org>" },
        { "", "", "none" },
        { "\n", " \r\n", "none" },
        { "Ann\t\n", "", "Ann\t" }, // a tab is part of the value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatIdentity(c.name, c.email), c.expected);
    }
}

TEST(ProbeTextParsers, CountAgentKeys)
{
    struct Case { std::string_view output; std::size_t keys; };
    // Output without the agent's "no identities" phrase is counted by lines, whatever they hold,
    // which is why a lone "\n" gives 1.
    const Case cases[] = {
        { "", 0 },
        { "The agent has no identities.\n", 0 },
        { "256 SHA256:abc key one (ED25519)\n3072 SHA256:def key two (RSA)", 2 },
        { "256 SHA256:abc one (ED25519)\r\n3072 SHA256:def two (RSA)\r\n", 2 },
        { "x", 1 },                            // short output is not searched for the phrase
        { "\n", 1 },
        { "The agent has no identities", 1 }, // without the full stop it is not the phrase
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(countAgentKeys(c.output), c.keys);
    }
}

TEST(ProbeTextParsers, CountSecretKeys)
{
    // The pieces join into one string, so each needs its own \n: without it the next record would
    // no longer start a line and would not be counted.
    const std::string_view listing =
        "/home/ann/.gnupg/pubring.kbx\n"
        "----------------------------\n"
        "sec   ed25519 2024-01-01 [SC]\n"
        "      0123456789ABCDEF0123456789ABCDEF01234567\n"
        "uid           [ultimate] Ann <ann@example.org>\n"
        "ssb   cv25519 2024-01-01 [E]\n"
        "\n"
        "sec#  rsa3072 2023-05-05 [SC]\n"   // secret part missing: still a key the user has
        "ssb   rsa3072 2023-05-05 [E]\n"
        "sec>  rsa4096 2022-02-02 [SC]\n"   // on a smartcard
        "pub   rsa2048 2020-01-01 [SC]\n";
    struct Case { std::string_view output; std::size_t keys; };
    // A key is counted by "sec" at the start of a line, followed by a suitable character or the
    // end of the output. The listing gives 3 from sec, sec# and sec>; its ssb, uid and pub lines
    // add nothing.
    const Case cases[] = {
        { listing, 3 },
        { "", 0 },
        { "sec", 1 },
        { "sec-", 1 },
        { "sec\r\n", 0 },
        { "secret\n", 0 },
        { "ssb   cv25519\n", 0 },
        { " sec   rsa\n", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(countSecretKeys(c.output), c.keys);
    }
}

TEST(ProbeTextParsers, AgentAnswered)
{
    struct Case { std::string_view output; bool answered; };
    // The OK must start a line and stand alone or be followed by a space. It may come after data
    // lines, as in "D 2.2.40\nOK\n", but an OK inside a data line does not count.
    const Case cases[] = {
        { "D 2.2.40\nOK\n", true },
        { "D 2.2.40\r\nOK\r\n", true },
        { "OK", true },
        { "OK Pleased to meet you\n", true },
        { "", false }, // no agent: gpg-connect-agent says so on stderr only
        { "ERR 67109139 Unknown IPC command <GPG Agent>\n", false },
        { "D OK\n", false },
        { "OKAY\n", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(agentAnswered(c.output), c.answered);
    }
}

TEST(ProbeTextParsers, Summaries)
{
    EXPECT_EQ(credentialHelperSummary("manager\n"), "manager");
    EXPECT_EQ(credentialHelperSummary("cache --timeout=300\n"), "cache --timeout=300");
    EXPECT_EQ(credentialHelperSummary(""), "none");
    EXPECT_EQ(credentialHelperSummary("\n"), "none");

    // The first argument wins when it has text. With only the second one set, the summary says
    // that a key exists without showing it.
    EXPECT_EQ(commitSigningSummary("ssh\r\n", "~/.ssh/id.pub\n"), "ssh");
    EXPECT_EQ(commitSigningSummary("", "ABCDEF\n"), "key configured");
    EXPECT_EQ(commitSigningSummary("\n", "\n"), "none");

    // Only a count of 1 keeps the noun as given; zero takes the plural.
    EXPECT_EQ(countWithNoun(0, "path"), "0 paths");
    EXPECT_EQ(countWithNoun(1, "path"), "1 path");
    EXPECT_EQ(countWithNoun(2, "key"), "2 keys");
}
