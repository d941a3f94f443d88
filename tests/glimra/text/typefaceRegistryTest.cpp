#include "glimra/ui/typefaceRegistry.h"
#include "tests/glimra/text/fontFixture.h"

#include <algorithm>
#include <string_view>
#include <vector>

using namespace glimra;
using vantor::test::FontFixture;

namespace {

constexpr gfx::FontStyle regular { 400, 5, 0 };
constexpr gfx::FontStyle bold { 700, 5, 0 };

} // namespace

using TypefaceRegistryTest = FontFixture;

TEST_F(TypefaceRegistryTest, RegisteredFaceIsServedWithoutAskingTheManager)
{
    EXPECT_EQ(fonts.matchTypeface("Inter", regular), inter);
    EXPECT_TRUE(manager->familyQueries.empty());
    // The same family in a style nobody registered goes to the manager by name.
    gfx::Typeface interBold = fonts.matchTypeface("Inter", bold);
    ASSERT_TRUE(interBold);
    EXPECT_NE(interBold, inter);
    EXPECT_EQ(manager->familyQueries, std::vector<std::string> { "Inter" });
}

TEST_F(TypefaceRegistryTest, FamilyNamesAreCaseSensitiveKeys)
{
    gfx::Typeface lower = fonts.matchTypeface("inter", regular);
    EXPECT_NE(lower, inter); // fontconfig still finds Inter, but not the registered face
    EXPECT_EQ(manager->familyQueries, std::vector<std::string> { "inter" });
}

TEST_F(TypefaceRegistryTest, EmptyFamilyAsksForTheDefaultFace)
{
    gfx::Typeface face = fonts.matchTypeface("", regular);
    EXPECT_TRUE(face);
    EXPECT_EQ(manager->defaultQueries, 1);
    EXPECT_EQ(fonts.matchTypeface("", regular), face);
    EXPECT_EQ(manager->defaultQueries, 1);
}

TEST_F(TypefaceRegistryTest, UnknownFamilyIsAskedForOnceAndStaysEmptyUntilRegistered)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(fonts.matchTypeface("Nowhere Sans", regular));
    EXPECT_EQ(manager->familyQueries.size(), 1u);

    fonts.registerTypeface("Nowhere Sans", regular, inter);
    EXPECT_EQ(fonts.matchTypeface("Nowhere Sans", regular), inter);
    EXPECT_EQ(manager->familyQueries.size(), 1u);
}

TEST_F(TypefaceRegistryTest, RegistrationRules)
{
    fonts.registerTypeface("Inter", regular, gfx::Typeface()); // an empty face changes nothing
    EXPECT_EQ(fonts.matchTypeface("Inter", regular), inter);
    fonts.registerTypeface("Inter", regular, mono); // the later registration wins
    EXPECT_EQ(fonts.matchTypeface("Inter", regular), mono);
}

TEST_F(TypefaceRegistryTest, LoadingABadFileRegistersNothing)
{
    EXPECT_FALSE(fonts.loadTypeface(vantor::test::assetPath("missing.ttf"), "Inter", regular, 0));
    EXPECT_EQ(fonts.matchTypeface("Inter", regular), inter);
}

TEST_F(TypefaceRegistryTest, NewFontManagerDropsEverything)
{
    auto fresh = std::make_shared<vantor::test::CountingFontManager>(std::make_shared<gfx::FontconfigFontManager>());
    fonts.setFontManager(fresh);
    EXPECT_NE(fonts.matchTypeface("Inter", regular), inter);
    EXPECT_EQ(fresh->familyQueries.size(), 1u);

    fonts.setFontManager(nullptr);
    EXPECT_FALSE(fonts.matchTypeface("Inter", regular));
    EXPECT_FALSE(fonts.loadTypeface(vantor::test::assetPath("Inter-Variable.ttf"), "Inter", regular, 0));
    // Without a manager the families are not searched, and the requested face draws.
    EXPECT_EQ(fonts.fallbackTypeface(inter, regular, 0x2500), inter);
}

TEST_F(TypefaceRegistryTest, FallbackPrefersTheRequestedFaceThenFamiliesThenAnyFace)
{
    // Inter lacks box drawing; the fallback family (JetBrains Mono) has it.
    EXPECT_EQ(fonts.fallbackTypeface(inter, regular, 0x2500), mono);
    EXPECT_TRUE(manager->characterQueries.empty());
    // A face that has the character always draws it, whatever is cached for the character.
    EXPECT_EQ(fonts.fallbackTypeface(mono, regular, 0x2500), mono);
    EXPECT_EQ(fonts.fallbackTypeface(inter, regular, 'A'), inter);

    // Without fallback families, fontconfig's search by character finds it.
    fonts.setFallbackFamilies({});
    gfx::Typeface circled = fonts.fallbackTypeface(mono, regular, 0x2460);
    EXPECT_EQ(circled.familyName(), "Inter");
    EXPECT_EQ(manager->characterQueries, std::vector<char32_t> { 0x2460 });
}

TEST_F(TypefaceRegistryTest, FallbackAnswersAreSharedAcrossRequestedFaces)
{
    gfx::Typeface found = fonts.fallbackTypeface(inter, regular, 0x2500);
    // Another face without the character gets the cached answer without a search.
    gfx::Typeface interBold = fonts.matchTypeface("Inter", bold);
    manager->familyQueries.clear();
    EXPECT_EQ(fonts.fallbackTypeface(inter.withWeight(300), regular, 0x2500), found);
    EXPECT_TRUE(manager->familyQueries.empty());
    EXPECT_TRUE(manager->characterQueries.empty());
    (void)interBold;
}

TEST_F(TypefaceRegistryTest, UncoveredCharacterIsSearchedOnceThenAnsweredWithTheRequestedFace)
{
    fonts.setFallbackFamilies({ "Nowhere Sans", "JetBrainsMono", "Missing Mono" });
    constexpr char32_t grinning = 0x1F600; // no shipped font has emoji
    EXPECT_EQ(fonts.fallbackTypeface(inter, regular, grinning), inter);
    // The families in order (the registered one served from the cache), then the character search.
    EXPECT_EQ(manager->familyQueries, (std::vector<std::string> { "Nowhere Sans", "Missing Mono" }));
    EXPECT_EQ(manager->characterQueries, std::vector<char32_t> { grinning });

    EXPECT_EQ(fonts.fallbackTypeface(mono, regular, grinning), mono);
    EXPECT_EQ(manager->characterQueries.size(), 1u);
    EXPECT_EQ(manager->familyQueries.size(), 2u);
}

TEST(FontStyleText, FormatsForLogLines)
{
    struct Case {
        gfx::FontStyle style;
        const char* text;
    };
    const Case cases[] = {
        { { 400, 5, 0 }, "{weight: 400, width: 5, slant: upright}" },
        { { 700, 3, 1 }, "{weight: 700, width: 3, slant: italic}" },
        { { 100, 9, 2 }, "{weight: 100, width: 9, slant: oblique}" },
        { { 400, 5, 3 }, "{weight: 400, width: 5, slant: unknown}" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::formatFontStyle(c.style), c.text);
    EXPECT_EQ(ui::formatTypeface(gfx::Typeface()), "null");
}

TEST_F(TypefaceRegistryTest, TypefaceTextNamesFamilyStyleAndId)
{
    EXPECT_EQ(ui::formatTypeface(inter),
        "{family: \"Inter\", style: {weight: 400, width: 5, slant: upright}, id: " + std::to_string(inter.uniqueId())
            + "}");
}

namespace {

// With the CJK fonts the client installs.
class ChineseTypefaceRegistryTest : private vantor::test::SystemCjkFonts, public FontFixture { };

/** The code points of UTF-8 `text`, each once, in order. */
std::vector<char32_t> distinctCharacters(std::u32string_view text)
{
    std::vector<char32_t> characters;
    for (char32_t c : text) {
        if (std::find(characters.begin(), characters.end(), c) == characters.end())
            characters.push_back(c);
    }
    return characters;
}

} // namespace

// A screen of Chinese asks for hundreds of characters, each a third of a
// millisecond of fontconfig: a face found for one serves the others of its
// block that it has, and it is the face fontconfig itself gives them.
TEST_F(ChineseTypefaceRegistryTest, ACharacterNearOneAFaceWasFoundForIsDrawnByThatFaceWithoutASearch)
{
    fonts.setFallbackFamilies({});
    const std::vector<char32_t> chinese = distinctCharacters(U"初始提交添加文件张三修复解析器中文注释");
    gfx::FontconfigFontManager fontconfig;
    for (const gfx::FontStyle& style : { regular, bold }) {
        SCOPED_TRACE(style.weight);
        manager->characterQueries.clear();
        for (char32_t c : chinese) {
            const gfx::Typeface face = fonts.fallbackTypeface(inter, style, c);
            const gfx::Typeface own = fontconfig.matchStyleCharacter(style, c);
            ASSERT_TRUE(own);
            EXPECT_NE(face.glyphForChar(c), 0u);
            EXPECT_EQ(face.familyName(), own.familyName());
            EXPECT_EQ(face.style().weight, own.style().weight);
        }
        EXPECT_EQ(manager->characterQueries, std::vector<char32_t> { chinese.front() });
    }

    // Another block is searched for: kana and Hangul take a search each.
    manager->characterQueries.clear();
    for (char32_t c : { U'か', U'カ', U'한', U'글' })
        EXPECT_NE(fonts.fallbackTypeface(inter, regular, c).glyphForChar(c), 0u);
    EXPECT_EQ(manager->characterQueries, (std::vector<char32_t> { U'か', U'한' }));
}
