/*
 * Wraps the real fontconfig manager in one that records requests, and hands a font collection
 * built on it to each test. A lookup goes from the collection to the counting manager, which notes
 * it and forwards it unchanged, so a lookup that leaves no record never reached the manager. The
 * fixture keeps its own pointer to that manager, so tests can read the records while the
 * collection uses it.
 */
#pragma once

// A font collection over a private fontconfig configuration that holds only
// the shipped fonts, set up as the main window sets up the application's.

#include "glimra/gfx/fontManager.h"
#include "glimra/ui/fontCollection.h"
#include "tests/glimra/gfx/privateFonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantor::test {

/** Counts what reaches the font manager, to show what the caches answer themselves. */
class CountingFontManager : public glimra::gfx::FontManager {
public:
    explicit CountingFontManager(std::shared_ptr<glimra::gfx::FontManager> real)
        : m_real(std::move(real))
    {
    }

    glimra::gfx::Typeface matchFamilyStyle(const std::string& family, const glimra::gfx::FontStyle& style) override
    {
        familyQueries.push_back(family);
        return m_real->matchFamilyStyle(family, style);
    }
    glimra::gfx::Typeface defaultTypeface(const glimra::gfx::FontStyle& style) override
    {
        ++defaultQueries;
        return m_real->defaultTypeface(style);
    }
    glimra::gfx::Typeface matchStyleCharacter(const glimra::gfx::FontStyle& style, char32_t c) override
    {
        characterQueries.push_back(c);
        return m_real->matchStyleCharacter(style, c);
    }
    // Forwarded without a record: loading a file leaves the three query records as they were.
    glimra::gfx::Typeface makeFromFile(const std::string& path, int index) override
    {
        return m_real->makeFromFile(path, index);
    }

    std::vector<std::string> familyQueries;
    int defaultQueries = 0;
    std::vector<char32_t> characterQueries;

private:
    std::shared_ptr<glimra::gfx::FontManager> m_real;
};

class FontFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        usePrivateFontConfig();
        manager = std::make_shared<CountingFontManager>(std::make_shared<glimra::gfx::FontconfigFontManager>());
        fonts.setFontManager(manager);
        inter = fonts.loadTypeface(assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
        ASSERT_TRUE(inter);
        // Two weights go under one family name, at width 5 and upright, so a request for 400 or
        // 700 has a face of its own.
        for (auto [weight, name] : { std::pair { 400, "Regular" }, { 700, "Bold" } })
            fonts.loadTypeface(assetPath(std::string("JetBrainsMono-") + name + ".ttf"), "JetBrainsMono",
                { weight, 5, 0 }, 0);
        mono = fonts.matchTypeface("JetBrainsMono", {});
        ASSERT_TRUE(mono);
        // Drops family lookups made during set-up, so a test that expects an empty list sees just
        // its own. The other two records are not reset here.
        manager->familyQueries.clear();
    }

    std::shared_ptr<CountingFontManager> manager;
    glimra::ui::FontCollection fonts;
    glimra::gfx::Typeface inter;
    glimra::gfx::Typeface mono;
};

} // namespace vantor::test
