/*
 * Parses small JSON update feeds with Appcast::parse and checks what survives. Damage is judged at
 * three levels: a text that is not a feed gives no result at all, an unusable entry is dropped
 * while its neighbours stay, and an unusable artifact is dropped while its entry stays. On the
 * parsed feed, latestEntryForChannel picks an entry and the entry's artifactFor then picks an
 * artifact inside it, which is the path from feed text to download address. The name conversions
 * and the running platform are checked last. The tests share just constant text and pure helpers,
 * so they can run in any order.
 */
#include "update/appcast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

using namespace vantor::update;

namespace {

// Builds a feed whose JSON is depth + 2 levels deep, since the object and the entries array add
// one each: nested(2) gives {"entries":[[[]]]}, four levels.
std::string nested(int depth)
{
    // The parentheses pick the string constructor that repeats a character; with braces the two
    // arguments would be taken as a list of characters.
    return "{\"entries\":[" + std::string(depth, '[') + std::string(depth, ']') + "]}";
}

// Has 64 digits with letters in both cases, so the artifacts that carry it also show that upper
// and lower case are accepted.
const std::string digest = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";

/** The feed texts below write "u" and "h" for a usable address and digest. */
std::string withPlaceholders(std::string text)
{
    // The quotes belong to the placeholder, so "u" matches a whole JSON string and leaves the key
    // "url" alone.
    for (const auto& [placeholder, value] : { std::pair<std::string, std::string> { R"("u")", R"("https://x.org/u")" },
                                              std::pair<std::string, std::string> { R"("h")", '"' + digest + '"' } }) {
        // Each search starts again from the beginning, which ends only because no inserted value
        // contains its own placeholder. A new value that held "u" or "h" with its quotes would
        // loop forever.
        for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

// Wraps the text in a feed with one valid entry, so a missing artifact can be blamed on the
// artifact alone. The text goes between the array's brackets as it is: it may be several artifacts
// separated by commas, or something that is no object. Placeholders are replaced after the splice
// and therefore work inside it.
std::string feedWithArtifact(std::string_view artifact)
{
    return withPlaceholders(R"({"entries":[{"version":"1.0.0","artifacts":[)" + std::string(artifact) + "]}]}");
}

} // namespace

TEST(AppcastParse, RefusesWhatIsNotAFeed)
{
    // The early cases are mostly valid JSON of the wrong shape: the root has to be an object, and
    // "entries" has to be present and an array. The later ones are not strict JSON: comments,
    // trailing commas, single quotes, or anything but whitespace after the closing brace. No
    // entries are salvaged from such a text, not even when a complete feed comes first.
    const std::string cases[] = {
        "",
        "[]",
        R"("entries")",
        "{}",
        R"({"entries":{}})",
        R"({"entries":null})",
        R"({"entries":[]} // comment)",
        R"({/* c */"entries":[]})",
        R"({"entries":[],})",
        R"({"entries":[1,]})",
        R"({"entries":[]} {"entries":[]})", // two values
        R"({"entries":[]} x)",
        "{\"entries\":[], \"x\":\"\xff\"}", // invalid UTF-8
        R"({'entries':[]})",
        nested(31), // 33 levels with the object and the array
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Appcast::parse(text).has_value());
    }
}

// An empty feed is a valid result with nothing in it, unlike the missing result of a text that is
// refused.
TEST(AppcastParse, AcceptsEmptyAndDeepestAllowedFeeds)
{
    // Whitespace around the object and unknown keys beside "entries" are allowed.
    const auto empty = Appcast::parse(" {\"entries\":[], \"other\": {\"x\": 1}} \n");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries.empty());
    EXPECT_FALSE(empty->latestEntryForChannel("stable"));
    EXPECT_FALSE(empty->latestEntryForChannel(""));

    // One level less than the nested(31) refused above, so the two tests together pin the limit
    // from both sides.
    const auto deepest = Appcast::parse(nested(30)); // exactly 32 levels
    ASSERT_TRUE(deepest);
    EXPECT_TRUE(deepest->entries.empty()); // the nested array is no entry
}

TEST(AppcastParse, ReadsEveryFieldOfAFullEntry)
{
    const auto appcast = Appcast::parse(R"({"entries":[{
        "version": "v2.1.0-rc.2+b7", "channel": "beta", "releaseNotes": "Fixes \"quotes\"\nand \u00e9",
        "releaseNotesUrl": "https://example.org/notes", "pubDate": "2024-05-01", "mandatory": true, "extra": 1,
        "artifacts": [{"os": "linux", "arch": "aarch64", "kind": "deb", "url": "https://example.org/a.deb",
                       "size": 1500, "sha256": "AbC0000000000000000000000000000000000000000000000000000000000000",
                       "minOsVersion": "12", "unknownKey": []}]}]})");
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->entries.size(), 1u);
    const auto& entry = appcast->entries[0];
    // The leading "v" and the build part "+b7" are gone, the prerelease part stays.
    EXPECT_EQ(versionToString(entry.version), "2.1.0-rc.2");
    EXPECT_EQ(entry.channel, "beta");
    EXPECT_EQ(entry.releaseNotes, "Fixes \"quotes\"\nand \xc3\xa9");
    EXPECT_EQ(entry.releaseNotesUrl, "https://example.org/notes");
    EXPECT_EQ(entry.pubDate, "2024-05-01");
    EXPECT_TRUE(entry.mandatory);
    ASSERT_EQ(entry.artifacts.size(), 1u);
    const auto& artifact = entry.artifacts[0];
    EXPECT_EQ(artifact.os, ArtifactOs::linux);
    // "aarch64" in the feed and arm64 in the code are the same architecture.
    EXPECT_EQ(artifact.arch, ArtifactArch::arm64);
    EXPECT_EQ(artifact.kind, ArtifactKind::deb);
    EXPECT_EQ(artifact.url, "https://example.org/a.deb");
    EXPECT_EQ(artifact.size, 1500u);
    // The digest keeps the case it was written in, so comparing it with a computed one must not
    // depend on case.
    EXPECT_EQ(artifact.sha256, "AbC0000000000000000000000000000000000000000000000000000000000000");
    EXPECT_EQ(artifact.minOsVersion, "12");
}

TEST(AppcastParse, DropsUnusableEntriesAndKeepsTheRest)
{
    // The first five items are dropped: a bare string, no version, a number as version, two
    // version parts instead of three, and a prerelease with empty parts and a slash. The other
    // four stay in feed order, which the indexes below rely on. Their wrongly typed optional
    // fields fall back to defaults instead of costing the entry.
    const auto appcast = Appcast::parse(R"({"entries":[
        "1.0.0",
        {"channel": "stable"},
        {"version": 100},
        {"version": "1.2"},
        {"version": "1.0.0-../x"},
        {"version": "1.0.0"},
        {"version": "1.1.0", "channel": null, "mandatory": "true", "artifacts": {"os": "linux"}},
        {"version": "1.2.0", "channel": "", "mandatory": 1},
        {"version": "1.3.0", "channel": "Stable"}]})");
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->entries.size(), 4u);
    EXPECT_EQ(versionToString(appcast->entries[0].version), "1.0.0");
    EXPECT_EQ(appcast->entries[1].channel, "stable"); // null falls back
    EXPECT_FALSE(appcast->entries[1].mandatory);      // "true" is not a boolean
    EXPECT_TRUE(appcast->entries[1].artifacts.empty());
    EXPECT_EQ(appcast->entries[2].channel, "");       // present and empty stays empty
    EXPECT_FALSE(appcast->entries[2].mandatory);
    EXPECT_EQ(appcast->entries[3].channel, "Stable");
}

// An artifact may leave its size out, as those in the next test do, but a size that is present and
// unusable drops the artifact. That holds for null too.
TEST(AppcastParse, KeepsArtifactsOnlyWithSizesThatArePlainIntegersUpToFourGibibytes)
{
    struct Case {
        std::string_view size;
        std::optional<std::uint64_t> expected; // none: the artifact is dropped
    };
    // The limit is inclusive: 4294967296 is 4 GiB and stays, one byte more does not. The form
    // counts as well as the value, so 1500.0 and "1500" are refused although 1500 is accepted. A
    // negative size must not slip through a conversion to unsigned, where -1 would become
    // 18446744073709551615.
    const Case cases[] = {
        { "1500", 1500 },
        { "0", 0 },
        { "4294967296", 4294967296ull },
        { "4294967297", std::nullopt }, // no installer is that large: a feed that says so is not believed
        { "18446744073709551615", std::nullopt },
        { "9223372036854775807", std::nullopt },
        // Not a plain non-negative integer: no size the download could be held to.
        { "-5", std::nullopt },
        { "-1", std::nullopt },
        { "1.5e3", std::nullopt },
        { "5e9", std::nullopt },
        { "1500.0", std::nullopt },
        { "4294967297.0", std::nullopt },
        { "\"1500\"", std::nullopt },
        { "null", std::nullopt },
        { "true", std::nullopt },
        { "[1500]", std::nullopt },
        { "18446744073709551616", std::nullopt }, // beyond 64 bits: read as a double
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The size is spliced in without quotes, so its JSON type is the one the case spells out.
        const auto appcast = Appcast::parse(feedWithArtifact(
            R"({"os":"linux","kind":"deb","url":"u","sha256":"h","size":)" + std::string(c.size) + "}"));
        ASSERT_TRUE(appcast);
        // Using at(0) turns a lost entry into an exception instead of an access past the end of
        // the vector.
        ASSERT_EQ(appcast->entries.at(0).artifacts.size(), c.expected ? 1u : 0u);
        if (c.expected) {
            EXPECT_EQ(appcast->entries[0].artifacts[0].size, *c.expected);
        }
    }
}

TEST(AppcastParse, KeepsOnlyArtifactsThatCanBeUsed)
{
    struct Case {
        std::string_view artifact;
        bool kept;
        // Cases that leave this out expect unknown, which is how a missing or unrecognized
        // architecture is read.
        ArtifactArch arch = ArtifactArch::unknown;
    };
    // An architecture that is not recognized does not drop the artifact, while an unknown os or
    // kind does. Names are matched with their case: "X64" is read as unknown, and "Windows" or
    // "DEB" cost the artifact. The javascript case needs the js delimiter because its text
    // contains )" and would end a plain raw string. The last two malformed digests have the right
    // length and one bad character, so a check of the length alone would let them pass.
    const Case cases[] = {
        { R"({"os":"linux","kind":"deb","url":"u","sha256":"h"})", true }, // no arch: any
        { R"({"os":"linux","arch":"sparc","kind":"deb","url":"u","sha256":"h"})", true },
        { R"({"os":"linux","arch":"X64","kind":"deb","url":"u","sha256":"h"})", true },
        { R"({"os":"linux","arch":"amd64","kind":"deb","url":"u","sha256":"h"})", true, ArtifactArch::x64 },
        { R"({"os":"linux","arch":"x86_64","kind":"deb","url":"u","sha256":"h"})", true, ArtifactArch::x64 },
        { R"({"os":"windows","arch":"arm64","kind":"msi","url":"u","sha256":"h"})", true, ArtifactArch::arm64 },
        { R"({"os":"Windows","kind":"msi","url":"u","sha256":"h"})", false },
        { R"({"os":"linux","kind":"DEB","url":"u","sha256":"h"})", false },
        { R"({"os":"linux","kind":"appimage","url":"u","sha256":"h"})", false },
        { R"({"kind":"deb","url":"u","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"u","sha256":""})", false },
        { R"({"os":"linux","kind":"deb","url":7,"sha256":"h"})", false },
        // Only https addresses of a host; any case of the scheme.
        { R"({"os":"linux","kind":"deb","url":"HTTPS://x.org/a.deb","sha256":"h"})", true },
        { R"({"os":"linux","kind":"deb","url":"https://user@x.org:8443/a.deb?x#y","sha256":"h"})", true },
        { R"({"os":"linux","kind":"deb","url":"file:///etc/passwd","sha256":"h"})", false },
        { R"js({"os":"linux","kind":"deb","url":"javascript:alert(1)","sha256":"h"})js", false },
        { R"({"os":"linux","kind":"deb","url":"http://x.org/a.deb","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"ftp://x.org/a.deb","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"https://","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"https:///a.deb","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"https://user@/a.deb","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"https://x.org/a b.deb","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"https://x.org/a.deb\n","sha256":"h"})", false },
        { R"({"os":"linux","kind":"deb","url":"/a.deb","sha256":"h"})", false },
        // Only 64 hexadecimal digits.
        { R"({"os":"linux","kind":"deb","url":"u","sha256":"zz"})", false },
        { R"({"os":"linux","kind":"deb","url":"u","sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde"})", false },
        { R"({"os":"linux","kind":"deb","url":"u","sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0"})", false },
        { R"({"os":"linux","kind":"deb","url":"u","sha256":"g123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})", false },
        { R"({"os":"linux","kind":"deb","url":"u","sha256":" 123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})", false },
        { R"(["linux","deb","u","h"])", false },
        { R"("artifact")", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.artifact);
        const auto appcast = Appcast::parse(feedWithArtifact(c.artifact));
        ASSERT_TRUE(appcast);
        ASSERT_EQ(appcast->entries.size(), 1u); // the entry survives its artifacts
        ASSERT_EQ(appcast->entries[0].artifacts.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(appcast->entries[0].artifacts[0].arch, c.arch);
        }
    }
}

TEST(AppcastLatestEntry, PicksTheHighestVersionOfExactlyThatChannel)
{
    // An entry without a channel counts as stable, so four entries compete there. 2.0.0-beta.1
    // ranks below 2.0.0, and v2.0.0+other equals it because the build part is ignored. 3.0.0 would
    // win if "STABLE" were matched without regard to case.
    const auto appcast = Appcast::parse(withPlaceholders(R"({"entries":[
        {"version": "1.9.9", "releaseNotes": "old"},
        {"version": "2.0.0", "releaseNotes": "first"},
        {"version": "9.0.0", "channel": "beta"},
        {"version": "2.0.0-beta.1"},
        {"version": "v2.0.0+other", "releaseNotes": "second",
         "artifacts": [{"os":"linux","kind":"deb","url":"u","sha256":"h"}]},
        {"version": "3.0.0", "channel": "STABLE"},
        {"version": "0.1.0", "channel": ""}]})"));
    ASSERT_TRUE(appcast);
    const auto stable = appcast->latestEntryForChannel("stable");
    ASSERT_TRUE(stable);
    // The second 2.0.0 has an artifact and the first has none, so being downloadable does not
    // influence the choice.
    EXPECT_EQ(stable->releaseNotes, "first"); // equal versions: the earlier one wins
    EXPECT_EQ(versionToString(appcast->latestEntryForChannel("beta")->version), "9.0.0");
    EXPECT_EQ(versionToString(appcast->latestEntryForChannel("")->version), "0.1.0");
    EXPECT_FALSE(appcast->latestEntryForChannel("Beta"));
    EXPECT_FALSE(appcast->latestEntryForChannel("stable "));
}

TEST(AppcastLatestEntry, PrereleaseRanksBetweenReleases)
{
    // The winner is listed first here and last in the feed below, so neither taking the first
    // entry nor taking the last would pass both.
    const auto withRelease = Appcast::parse(R"({"entries":[{"version":"2.0.0"},{"version":"2.0.0-beta.1"}]})");
    const auto withOlder = Appcast::parse(R"({"entries":[{"version":"1.9.9"},{"version":"2.0.0-beta.1"}]})");
    EXPECT_EQ(versionToString(withRelease->latestEntryForChannel("stable")->version), "2.0.0");
    EXPECT_EQ(versionToString(withOlder->latestEntryForChannel("stable")->version), "2.0.0-beta.1");
}

TEST(AppcastEntryArtifactFor, TakesTheFirstFittingArtifact)
{
    // The order matters: the deb for any architecture stands before the x64 one and hides it, so a
    // feed has to list specific artifacts first for them to be chosen.
    const auto appcast = Appcast::parse(feedWithArtifact(R"(
        {"os":"windows","kind":"msi","url":"https://x/win","sha256":"h"},
        {"os":"linux","arch":"arm64","kind":"deb","url":"https://x/arm","sha256":"h"},
        {"os":"linux","kind":"rpm","url":"https://x/rpm-any","sha256":"h"},
        {"os":"linux","kind":"deb","url":"https://x/deb-any","sha256":"h"},
        {"os":"linux","arch":"x64","kind":"deb","url":"https://x/deb-x64","sha256":"h"})"));
    ASSERT_TRUE(appcast);
    const auto& entry = appcast->entries.at(0);
    struct Case {
        ArtifactOs os;
        ArtifactArch arch;
        ArtifactKind kind;
        std::string_view url; // empty: none
    };
    // An artifact without an architecture fits every machine, which is how the msi serves arm64.
    // The os and the kind have to match exactly, so asking for an exe finds nothing although the
    // feed has a Windows msi.
    const Case cases[] = {
        { ArtifactOs::linux, ArtifactArch::arm64, ArtifactKind::deb, "https://x/arm" },
        { ArtifactOs::linux, ArtifactArch::x64, ArtifactKind::deb, "https://x/deb-any" }, // listed before the x64 one
        { ArtifactOs::linux, ArtifactArch::x64, ArtifactKind::rpm, "https://x/rpm-any" },
        { ArtifactOs::windows, ArtifactArch::arm64, ArtifactKind::msi, "https://x/win" },
        { ArtifactOs::windows, ArtifactArch::x64, ArtifactKind::exe, "" },
        { ArtifactOs::macos, ArtifactArch::x64, ArtifactKind::dmg, "" },
    };
    for (const auto& c : cases) {
        const auto artifact = entry.artifactFor(c.os, c.arch, c.kind);
        SCOPED_TRACE(c.url);
        if (c.url.empty()) {
            EXPECT_FALSE(artifact);
            continue;
        }
        ASSERT_TRUE(artifact);
        EXPECT_EQ(artifact->url, c.url);
    }
}

TEST(AppcastNames, MatchFeedTextsExactly)
{
    EXPECT_EQ(artifactOsFromName("linux"), ArtifactOs::linux);
    EXPECT_EQ(artifactOsFromName("macos"), ArtifactOs::macos);
    EXPECT_EQ(artifactOsFromName("linux "), ArtifactOs::unknown);
    EXPECT_EQ(artifactArchFromName("aarch64"), ArtifactArch::arm64);
    EXPECT_EQ(artifactArchFromName(""), ArtifactArch::unknown);
    // Each kind has to survive the way to its name and back, which catches a kind added or
    // misspelled in just one of the two functions, provided it is listed here.
    for (auto kind : { ArtifactKind::msi, ArtifactKind::exe, ArtifactKind::pkg, ArtifactKind::dmg, ArtifactKind::deb,
             ArtifactKind::rpm })
        EXPECT_EQ(artifactKindFromName(artifactKindName(kind)), kind);
    EXPECT_EQ(artifactKindName(ArtifactKind::unknown), "unknown");
    // A value outside the enumerators still gets a name, so the function needs an answer after its
    // known cases.
    EXPECT_EQ(artifactKindName(static_cast<ArtifactKind>(42)), "unknown");
    EXPECT_EQ(artifactKindFromName("unknown"), ArtifactKind::unknown);
}

// Expects a Linux build; on an architecture other than the two below, just the os is checked.
TEST(CurrentPlatform, IsTheLinuxBuildOfThisMachine)
{
    const auto platform = currentPlatform();
    EXPECT_EQ(platform.os, ArtifactOs::linux);
#if defined(__x86_64__)
    EXPECT_EQ(platform.arch, ArtifactArch::x64);
#elif defined(__aarch64__)
    EXPECT_EQ(platform.arch, ArtifactArch::arm64);
#endif
}
