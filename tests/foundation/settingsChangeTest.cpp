// The text form of the settings changes a store keeps for later: what a file
// of unsaved changes holds across a quit or a crash.

#include "foundation/settingsChange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantor::SettingsChange;
using namespace vantor::settingsChange;

namespace {

// Tabs, line breaks, backslashes and bytes that are not UTF-8: all are the user's.
const std::string hostile = "a\tb\\n\nc\r\\\xff\xfe";

std::vector<SettingsChange> everyKind()
{
    return {
        SetSetting {"appearance." + hostile, hostile},
        SetSetting {"", ""},
        RemoveSetting {hostile},
        SetWindowGeometry {{-10, 20, 2147483647, -2147483647 - 1, true}},
        ReplaceRecentRepositories {{{7, hostile, "", "/src/" + hostile, "2026-12-01 10:00"}, {std::nullopt, "b", "r", "/b", ""}}},
        ReplaceRecentRepositories {{}},
        RecordRecentRepository {{std::nullopt, "n", "", "/src/n", "just now"}, 20},
        ForgetRecentRepository {hostile},
        ReplaceGitInstallations {{{std::nullopt, "/usr/bin/git", "2.39.2", true}, {std::nullopt, hostile, "", false}}},
        ReplaceGitConfig {{{"user.name", hostile}}},
        ReplaceSshKeys {{{std::nullopt, "/k.pub", true, "ed25519", "SHA256:x", hostile}}},
        ReplaceHostingAccounts {{{std::nullopt, "github.com", "ann", hostile, "repo", "2030", "work"}}},
        ReplaceKeyBindingOverrides {{{"repository.fetch", ""}, {"b", "Ctrl+\t"}}},
        SetProbeMetadata {"count", "3"},
    };
}

} // namespace

TEST(SettingsChangeTest, EveryKindOfChangeSurvivesItsTextForm)
{
    for (const SettingsChange& change : everyKind()) {
        const std::string line = vantor::encodeSettingsChange(change);
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.find('\r'), std::string::npos);
        const auto decoded = vantor::decodeSettingsChange(line);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->index(), change.index());
        EXPECT_EQ(vantor::encodeSettingsChange(*decoded), line);
    }
    const auto setting = vantor::decodeSettingsChange(vantor::encodeSettingsChange(SetSetting {"k", hostile}));
    ASSERT_TRUE(setting.has_value());
    EXPECT_EQ(std::get<SetSetting>(*setting).value, hostile);
    const auto geometry = vantor::decodeSettingsChange(vantor::encodeSettingsChange(everyKind()[3]));
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(std::get<SetWindowGeometry>(*geometry).geometry.height, -2147483647 - 1);
    EXPECT_TRUE(std::get<SetWindowGeometry>(*geometry).geometry.maximized);
    const auto recent = vantor::decodeSettingsChange(vantor::encodeSettingsChange(everyKind()[4]));
    ASSERT_TRUE(recent.has_value());
    const auto& rows = std::get<ReplaceRecentRepositories>(*recent).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].local_path, "/src/" + hostile);
    EXPECT_EQ(rows[0].id, std::nullopt) << "the database gives ids";
    EXPECT_EQ(rows[1].remote, "r");
}

TEST(SettingsChangeTest, ALineThatIsNoChangeIsRefused)
{
    const char* lines[] = {
        "",
        "setSetting",
        "setSetting\tkey",                        // a field short
        "setSetting\tkey\tvalue\tmore",           // a field too many
        "noSuchChange\tkey\tvalue",
        "setSetting\tk\\x\tv",                    // no such escape
        "setSetting\tk\tv\\",                     // an escape cut short
        "replaceSshKeys\t99999999999999999999",   // a count beyond any number
        "replaceSshKeys\t1000",                   // more rows than the line has fields
        "replaceSshKeys\t1\t/k.pub\t1\ted25519",  // a row cut short
        "setWindowGeometry\t1\t2\t3\t4\t2",       // a flag is 0 or 1
        "setWindowGeometry\t1\t2\t3\t4x\t0",      // a number is all digits
        "setWindowGeometry\t1\t2\t3\t99999999999\t0",
        "recordRecentRepository\tn\tr\t/p\tt\t-1",
        "replaceGitConfig\t1\tuser.name",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(vantor::decodeSettingsChange(line).has_value());
    }
}

TEST(SettingsChangeTest, AStampSurvivesItsTextFormAndABrokenOneIsRefused)
{
    const vantor::SettingsChangeStamp stamp = vantor::stampSettingsChange();
    EXPECT_EQ(vantor::decodeSettingsChangeStamp(vantor::encodeSettingsChangeStamp(stamp)), stamp);
    const vantor::SettingsChangeStamp extreme {-5, "c", 18446744073709551615ull};
    EXPECT_EQ(vantor::decodeSettingsChangeStamp(vantor::encodeSettingsChangeStamp(extreme)), extreme);
    EXPECT_LT(stamp, vantor::stampSettingsChange()) << "each stamp is later than the one before";

    const char* lines[] = {
        "stamp",
        "stamp\t1\tc",                 // a field short
        "stamp\t1\tc\t2\t3",           // a field too many
        "stamp\tx\tc\t2",              // a time is a number
        "stamp\t1\tc\t-2",             // a place is never negative
        "stamp\t\tc\t2",
        "stamped\t1\tc\t2",
        "setSetting\ttheme\tdark",     // a change, not a stamp
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(vantor::decodeSettingsChangeStamp(line).has_value());
    }
}
