/*
 * Checks parseVersion, versionToString and compareVersions against tables of literal cases.
 * Parsing is tested by writing each result back as text, so a row shows both what is accepted and
 * what is dropped on the way. Ordering is tested in both directions for each pair, and then over a
 * whole ascending chain. The comparison tests build their operands through v(), so they rely on
 * parsing to work.
 */
#include "update/version.h"

#include <gtest/gtest.h>

#include <array>

using namespace vantor::update;

TEST(ParseVersion, ReadsAndWritesBackVersions)
{
    struct Case {
        std::string_view text;
        std::string_view written; // empty: no result
    };
    // 4294967295 is the largest unsigned 32-bit number; one more must be refused, not wrapped to
    // 0. The last row passes its length of 9 explicitly, since a view made from the bare literal
    // would end at the NUL and see only the valid "1.0.0-a".
    const Case cases[] = {
        { "1.2.3", "1.2.3" },
        { "v1.2.3", "1.2.3" },
        { "V1.2.3", "1.2.3" },
        { "vv1.2.3", "" },              // only one prefix letter is dropped
        { "1.2.3+build.5", "1.2.3" },
        { "1.2.3+a-b", "1.2.3" },       // the cut at "+" comes before the split at "-"
        { "1.2.3-rc.1+exp.7", "1.2.3-rc.1" },
        { "1.2.3-rc-1", "1.2.3-rc-1" }, // only the first "-" separates
        { "1.2.3-", "1.2.3" },          // an empty pre-release is a release
        { "01.002.3", "1.2.3" },
        { "4294967295.0.0", "4294967295.0.0" },
        { "4294967296.0.0", "" },
        { "v2.0.0-beta.1+sha.5114f85", "2.0.0-beta.1" },
        { "1.0.0-a..b", "1.0.0-a..b" }, // empty identifiers stay; they only order
        { "1.2", "" },
        { "1.2.3.4", "" },
        { "1..3", "" },
        { "1.2.x", "" },
        { "-1.2.3", "" },
        { " 1.2.3", "" },
        { "1.2.3 ", "" },
        { "+1.2.3", "" },
        { "", "" },
        { "v", "" },
        // Versions name download folders: nothing path-like may pass.
        { "1.0.0-../../../x", "" },
        { "1.0.0-a/b", "" },
        { "1.0.0-a\\b", "" },
        { "1.0.0-rc 1", "" },
        { "1.0.0-rc\n", "" },
        { "1.0.0-\xc3\xa9", "" },
        { std::string_view("1.0.0-a\0b", 9), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto version = parseVersion(c.text);
        if (c.written.empty()) {
            EXPECT_FALSE(version.has_value());
            continue;
        }
        // ASSERT leaves the test here, since the next line would dereference an empty optional.
        ASSERT_TRUE(version.has_value());
        EXPECT_EQ(versionToString(*version), c.written);
    }
}

TEST(ParseVersion, KeepsNumbersAndPrereleaseApart)
{
    const auto version = parseVersion("v12.0.7-rc.1+x");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->major, 12u);
    EXPECT_EQ(version->minor, 0u);
    EXPECT_EQ(version->patch, 7u);
    EXPECT_EQ(version->prerelease, "rc.1");
    // Build metadata leaves no trace in the parsed value, so the two are equal as objects and not
    // just in order.
    EXPECT_EQ(parseVersion("1.2.3+build.5"), parseVersion("1.2.3"));
}

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Text that does not
// parse marks the test as failed and goes on with a default Version.
Version v(std::string_view text)
{
    auto version = parseVersion(text);
    EXPECT_TRUE(version) << text;
    return version.value_or(Version {});
}

} // namespace

TEST(CompareVersions, FollowsSemanticVersioningPrecedence)
{
    struct Case {
        std::string_view a, b;
        // The order of a relative to b.
        std::strong_ordering order;
    };
    const Case cases[] = {
        { "1.10.0", "1.9.0", std::strong_ordering::greater }, // numbers, not text
        { "2.0.0", "1.99.99", std::strong_ordering::greater },
        { "1.2.3", "1.2.4", std::strong_ordering::less },
        { "1.2.3+a", "1.2.3+b", std::strong_ordering::equal },
        { "1.2.3-", "1.2.3", std::strong_ordering::equal },
        { "1.0.0-rc.01", "1.0.0-rc.1", std::strong_ordering::greater }, // longer digit run first
        { "1.0.0-RC.1", "1.0.0-rc.1", std::strong_ordering::less },     // byte order: capitals first
        { "1.0.0-a..b", "1.0.0-a.x.b", std::strong_ordering::less },    // empty identifier below "x"
        { "1.0.0-1", "1.0.0-a", std::strong_ordering::less },           // numeric below alphanumeric
        { "1.0.0-a.", "1.0.0-a", std::strong_ordering::greater },       // more identifiers win
        { "2.0.0-beta.1", "2.0.0", std::strong_ordering::less },
        { "2.0.0-beta.1", "1.9.9", std::strong_ordering::greater },
        { "4294967295.0.0", "1.0.0", std::strong_ordering::greater },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
        EXPECT_EQ(compareVersions(v(c.a), v(c.b)), c.order);
        // Comparing 0 with an ordering flips it: less becomes greater, and equal stays equal.
        EXPECT_EQ(compareVersions(v(c.b), v(c.a)), 0 <=> c.order); // antisymmetric
    }
    // Equality must agree with the order above, which ranks these two apart.
    EXPECT_NE(v("1.0.0-rc.01"), v("1.0.0-rc.1"));
}

TEST(CompareVersions, OrdersTheSemverChainStrictly)
{
    // Must stay in ascending order, because the loops take each position as the expected rank.
    const std::array chain = { "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0" };
    for (std::size_t i = 0; i < chain.size(); ++i) {
        for (std::size_t j = 0; j < chain.size(); ++j) {
            SCOPED_TRACE(std::string(chain[i]) + " vs " + chain[j]);
            // Covers all 64 pairs, including each version with itself. For "beta.2" at 4 and
            // "beta.11" at 5, 4 <=> 5 expects less, where a plain text comparison would put "11"
            // first.
            EXPECT_EQ(compareVersions(v(chain[i]), v(chain[j])), i <=> j);
        }
    }
}
