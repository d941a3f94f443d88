/*
 * Checks how a variant and an accent become the palette, and how stored settings choose them
 * together with the colour mode, date format and font family. selectAppearance() sets one
 * selection for the whole process, and currentPalette() and the style makers read it, so each test
 * selects first and reads or builds afterwards. The Palette tests need no window. The
 * AppearanceTest cases write a settings database in a sandbox, run the loaders on it and then look
 * at the application and the process-wide state.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "foundation/settingsStore.h"
#include "foundation/sqliteConnection.h"
#include "common/dateFormat.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/theme.h"
#include "glimra/ui/pushButtonStyle.h"
#include "tests/support/gitSandbox.h"

#include <fmt/format.h>

using namespace vantor::desktop;
using vantor::test::hex;
using glimra::ui::ColorMode;

namespace {

// Gives each test a sandbox folder of its own, so the settings database starts out missing and no
// test sees another's settings.
class AppearanceTest : public vantor::test::KitFixture {
protected:
    /** Writes the settings (an empty value is left unset), then loads the appearance from them. */
    void load(const std::vector<std::pair<std::string, std::string>>& settings)
    {
        // The store lives only for this call, so a test may delete the database file between two
        // loads. Keys written by an earlier call stay in the file unless it does.
        vantor::SettingsStore store(sandbox.path("vantor.db"));
        for (const auto& [key, value] : settings)
            store.setSetting(key, value);
        loadAppearanceSettings(store);
    }

    vantor::testing::GitSandbox sandbox;
};

} // namespace

TEST(Palette, EachVariantDerivesItsBackgroundsFromItsFourColours)
{
    struct Case {
        const char* variant;
        std::uint32_t e0, e2, e4, e5, e10;
    };
    // Entry 0 lies halfway between the variant's background, entry 1, and white for the light
    // variants or black for the dark ones. For calmLinen, F3EEE4 gives F9F6F1; for consoleDeep,
    // 10151C gives 080A0E. Halves are cut off: EE is 238, and (238 + 255) / 2 = 246.5 becomes 246,
    // F6.
    const Case cases[] = {
        { "calmLinen", 0xFFF9F6F1, 0xFFF9F5EE, 0xFFEFEADF, 0xFFE4DDCF, 0xFFA5A6A1 },
        { "editorialObsidian", 0xFF120F0D, 0xFF29231E, 0xFF3A322B, 0xFF433931, 0xFF686968 },
        { "consoleDeep", 0xFF080A0E, 0xFF141A22, 0xFF212935, 0xFF27313D, 0xFF59646F },
        { "tideMinimal", 0xFFF3F5F7, 0xFFEFF3F5, 0xFFE2E8ED, 0xFFD4DCE3, 0xFF9BA6AE },
        { "CalmLinen", 0xFFF3F5F7, 0xFFEFF3F5, 0xFFE2E8ED, 0xFFD4DCE3, 0xFF9BA6AE }, // case matters: fallback
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        // Accent 0 means no accent of its own, so the palette keeps the variant's colours
        // untouched.
        selectAppearance(c.variant, 0);
        const Palette& p = currentPalette();
        EXPECT_EQ(hex(p[0]), hex(c.e0));
        EXPECT_EQ(hex(p[2]), hex(c.e2));
        EXPECT_EQ(hex(p[4]), hex(c.e4));
        EXPECT_EQ(hex(p[5]), hex(c.e5));
        EXPECT_EQ(hex(p[10]), hex(c.e10));
        EXPECT_EQ(p[6], p[4]) << "hover equals the control background";
        EXPECT_EQ(p[34], p[15]) << "lane 0 is the accent";
    }
}

TEST(Palette, ColourArithmetic)
{
    EXPECT_EQ(hex(mixColor(0xFF10151C, 0xFF000000, 0.5f)), "FF080A0E"); // 10.5 truncates to 10
    EXPECT_EQ(hex(mixColor(0x00000000, 0x00FFFFFF, 0.5f)), "FF7F7F7F"); // alphas ignored
    // Each channel drops to 88 percent and is truncated: 4D is 77, 77 × 0.88 = 67.76, which
    // becomes 67 or 43 in hex.
    EXPECT_EQ(hex(darkenedColor(0xFF4D9DE0)), "FF438AC5");
    // The result is opaque although the input is half transparent, so the alpha is not carried
    // over.
    EXPECT_EQ(hex(darkenedColor(0x808ED5FF)), "FF7CBBE0");
    EXPECT_EQ(accentColorFor("rose"), 0xFFE0708Au);
    // An empty id and an id in another letter case both name no accent and give the default blue.
    EXPECT_EQ(accentColorFor(""), 0xFF4D9DE0u);
    EXPECT_EQ(accentColorFor("Rose"), 0xFF4D9DE0u);
}

TEST(Palette, AnAccentReplacesTheThreeAccentEntriesAndNoAccentKeepsThem)
{
    selectAppearance("consoleDeep", 0);
    // This has to be a copy. currentPalette() returns a reference, and the second
    // selectAppearance() would otherwise change both sides of the comparison.
    Palette plain = currentPalette();
    EXPECT_EQ(hex(plain[15]), "FF5AA9E6") << "the variant's accent";
    EXPECT_EQ(hex(plain[31]), "FF7BD0FF") << "the base's second accent slot";

    selectAppearance("consoleDeep", accentColorFor("amber"));
    const Palette& accented = currentPalette();
    for (int entry : { 15, 31, 34 })
        EXPECT_EQ(hex(accented[entry]), "FFE0A458") << entry;
    // Everything else has to stay as the variant made it, so an accent that leaks into another
    // entry fails here with that entry's index.
    for (std::size_t entry = 0; entry < Palette::size; ++entry) {
        if (entry != 15 && entry != 31 && entry != 34) {
            EXPECT_EQ(accented[entry], plain[entry]) << entry;
        }
    }
}

// Text and glyphs must stand out from what they are drawn on. The dark base's
// disabled text was almost the colour of the dark variants' popups and cards.
TEST(Palette, DarkVariantsDrawEveryTextEntryReadablyOnEveryBackground)
{
    const int texts[] = { 11, 12, 13, 14 };
    // Entry 10 is left out because it is the strong border, which the disabled text takes as its
    // own colour; against itself the ratio would be 1.
    const int backgrounds[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 25, 26, 27, 28, 29, 30, 32, 33 };
    for (const char* variant : { "consoleDeep", "editorialObsidian" }) {
        selectAppearance(variant, accentColorFor("sky"));
        const Palette& p = currentPalette();
        for (int text : texts)
            for (int background : backgrounds)
                EXPECT_GE(vantor::test::contrastRatio(p[text], p[background]), 2.0)
                    << variant << ": entry " << text << " on entry " << background;
        // Entry 10 differs from variant to variant, as the e10 column of the first test shows, so
        // disabled text follows each dark variant instead of one fixed colour.
        EXPECT_EQ(p[14], p[10]) << variant << ": disabled text takes the strong border";
    }
}

// A dialog's confirming button reads in every variant and accent, hovered too:
// white on the dark variants' danger pink (1.7:1) and on the amber accent
// (2.2:1) was hardly readable.
TEST(Palette, TheConfirmingButtonsLabelReadsOnItsFillInEveryVariantAndAccent)
{
    // Runs over the lists the kit itself offers, so a variant or accent added there is checked
    // without a change here.
    for (const ThemeVariantColors& variant : themeVariants()) {
        for (const AccentOption& accent : accentOptions()) {
            selectAppearance(variant.id, accent.color);
            // The styles are made inside the loop because they take their colours from the
            // appearance just selected. Both makers must return the same type, or the braced list
            // would not compile.
            for (const auto& [name, style] : { std::pair { "primary", makePrimaryButtonStyle() },
                     std::pair { "danger", makeDangerButtonStyle() } }) {
                // The label keeps one colour while the fill changes under the pointer, so that one
                // colour has to read on both fills.
                for (const std::uint32_t fill : { style->background, style->hoverBackground })
                    EXPECT_GE(vantor::test::contrastRatio(style->text, fill), 2.5)
                        << variant.id << ", " << accent.id << ": " << name << " " << hex(style->text) << " on " << hex(fill);
            }
        }
    }
    // The selection outlives the test, so the loop's last variant and accent are put back to a
    // plain default.
    selectAppearance("tideMinimal", 0);
}

TEST_F(AppearanceTest, DefaultsFollowTheSystemColourMode)
{
    // With no variant stored, the colour mode the application already has decides: Dark leads to
    // consoleDeep and Light, further down, to tideMinimal.
    app.setColorMode(ColorMode::Dark);
    load({});
    EXPECT_EQ(selectedThemeVariant(), "consoleDeep");
    EXPECT_EQ(app.colorMode(), ColorMode::Dark);
    const Palette& dark = currentPalette();
    // The default accent is laid over the variant: consoleDeep's own accent would be FF5AA9E6, as
    // seen with accent 0 above.
    for (int entry : { 15, 31, 34 })
        EXPECT_EQ(hex(dark[entry]), "FF4D9DE0") << entry;
    EXPECT_EQ(hex(dark[0]), "FF080A0E");
    auto* theme = dynamic_cast<vantor::desktop::Theme*>(app.theme().get());
    ASSERT_NE(theme, nullptr) << "the application's own theme replaces the framework's";
    EXPECT_EQ(theme->palette(), currentPalette());
    EXPECT_EQ(vantor::dateFormat(), vantor::DateFormat::Relative);

    app.setColorMode(ColorMode::Light);
    // The first load stored nothing, so the same database still counts as unset and the new colour
    // mode decides again.
    load({});
    EXPECT_EQ(selectedThemeVariant(), "tideMinimal");
    const Palette& light = currentPalette();
    EXPECT_EQ(hex(light[1]), "FFE7ECF0");
    // These four entries equal tideMinimal's entry 0, the lightest of its backgrounds.
    for (int entry : { 27, 28, 29, 30 })
        EXPECT_EQ(hex(light[entry]), "FFF3F5F7") << entry;
}

TEST_F(AppearanceTest, StoredSettingsChooseVariantAccentAndDateFormat)
{
    struct Case {
        std::string variant, accent, dateFormat;
        ColorMode mode;
        std::uint32_t background, accentColor;
        vantor::DateFormat format;
    };
    // The variant settles the colour mode, whatever the case before left behind. An empty and an
    // unknown accent both end in FF4D9DE0, while a valid accent still applies when the variant's
    // id is unknown, as violet does with "CalmLinen".
    const Case cases[] = {
        { "editorialObsidian", "moss", "iso8601", ColorMode::Dark, 0xFF241F1A, 0xFF6FA86E, vantor::DateFormat::Iso8601 },
        { "calmLinen", "", "locale", ColorMode::Light, 0xFFF3EEE4, 0xFF4D9DE0, vantor::DateFormat::Locale },
        // Another letter case names no variant: light mode and the fallback colours.
        { "CalmLinen", "violet", "ISO8601", ColorMode::Light, 0xFFE7ECF0, 0xFF8B6CE0, vantor::DateFormat::Relative },
        { "consoleDeep", "no-such-accent", "", ColorMode::Dark, 0xFF10151C, 0xFF4D9DE0, vantor::DateFormat::Relative },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant + " " + c.accent);
        // Starts each case without a database, so that no key from the case before can stand in
        // for one this case leaves out. Removing a file that does not exist is no error.
        std::filesystem::remove(sandbox.path("vantor.db"));
        std::vector<std::pair<std::string, std::string>> settings = { { "appearance.themeVariant", c.variant },
            { "appearance.accent", c.accent } };
        // The case with no date format never writes the key, which checks the default for a
        // missing value.
        if (!c.dateFormat.empty())
            settings.emplace_back("appearance.dateFormat", c.dateFormat);
        load(settings);
        EXPECT_EQ(selectedThemeVariant(), c.variant) << "the stored id is kept as it is";
        EXPECT_EQ(app.colorMode(), c.mode);
        EXPECT_EQ(hex(currentPalette()[1]), hex(c.background));
        EXPECT_EQ(hex(currentPalette()[15]), hex(c.accentColor));
        EXPECT_EQ(vantor::dateFormat(), c.format);
    }
}

TEST_F(AppearanceTest, UiFontFamilyFallsBackToTheShippedFamily)
{
    struct Case {
        const char* stored;
        const char* family;
    };
    // "JetBrainsMono" counts as registered because the fixture's constructor loads its typefaces.
    const Case cases[] = {
        { "System", "" },                      // the platform's default face
        { "JetBrainsMono", "JetBrainsMono" },  // registered: kept
        { "No Such Family 7", "Inter" },       // matched by nothing
        { nullptr, "Inter" },                  // unset
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(unset)");
        std::filesystem::remove(sandbox.path("vantor.db"));
        vantor::SettingsStore store(sandbox.path("vantor.db"));
        if (c.stored)
            store.setSetting("appearance.uiFontFamily", c.stored);
        // A family that no case expects, so a loader that leaves the old value in place fails in
        // every case.
        app.fonts().setUiFamily("before");
        loadUiFontFamily(store);
        EXPECT_EQ(app.fonts().uiFamily(), c.family);
    }
}

// Another program holds the settings database at start: the run still gets a
// whole look, the defaults', and the caller hears why it is not the stored one.
TEST_F(AppearanceTest, AnUnreadableStoreGivesTheDefaultLookAndSaysWhy)
{
    // The settings are written before the lock is taken. They differ from the defaults, so stored
    // values that got through would be noticed.
    vantor::SettingsStore store(sandbox.path("vantor.db"));
    store.setSetting("appearance.themeVariant", "editorialObsidian");
    store.setSetting("appearance.dateFormat", "iso8601");
    store.setSetting("appearance.uiFontFamily", "JetBrainsMono");
    store.setUiThread();
    // What an earlier load in this process left behind must not stay.
    selectAppearance("editorialObsidian", 0xFF6FA86E);
    // Variant, accent, date format and family all differ from the defaults checked at the end, so
    // a loader that throws before it resets them fails there.
    vantor::setDateFormat(vantor::DateFormat::Iso8601);
    app.fonts().setUiFamily("JetBrainsMono");
    // The default variant follows the colour mode, so this is what makes tideMinimal the expected
    // result.
    app.setColorMode(ColorMode::Light);

    // A second connection to the same file takes an exclusive lock, which makes the reads of both
    // loaders fail until the rollback.
    vantor::SqliteConnection other(sandbox.path("vantor.db").string());
    other.execute("BEGIN EXCLUSIVE");
    // The exception carries the reason to the caller, but it must not cut the work short: the
    // defaults have to be in place by the time it is thrown.
    EXPECT_THROW(loadAppearanceSettings(store), std::system_error);
    EXPECT_THROW(loadUiFontFamily(store), std::system_error);
    other.execute("ROLLBACK");

    EXPECT_EQ(selectedThemeVariant(), "tideMinimal");
    EXPECT_EQ(app.colorMode(), ColorMode::Light);
    EXPECT_EQ(hex(currentPalette()[15]), "FF4D9DE0") << "the default accent";
    auto* theme = dynamic_cast<vantor::desktop::Theme*>(app.theme().get());
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->palette(), currentPalette());
    EXPECT_EQ(vantor::dateFormat(), vantor::DateFormat::Relative);
    EXPECT_EQ(app.fonts().uiFamily(), "Inter");
}
