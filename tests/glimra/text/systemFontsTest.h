#pragma once

// A fixture over the machine's own fontconfig, as the client runs, with the
// fallback fonts the client installs and the UI and monospace faces loaded.

#include "glimra/gfx/fontManager.h"
#include "glimra/ui/fontCollection.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/support/scopedEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

class SystemFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The system configuration, not the private one another test of this process may have named.
        vantor::testing::ScopedEnvironment systemConfiguration;
        systemConfiguration.unset("FONTCONFIG_FILE");
        fonts.setFontManager(std::make_shared<glimra::gfx::FontconfigFontManager>());
        inter = fonts.loadTypeface(vantor::test::assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
        ASSERT_TRUE(inter);
        ASSERT_TRUE(fonts.loadTypeface(vantor::test::assetPath("JetBrainsMono-Regular.ttf"), "JetBrainsMono", {}, 0));
    }

    glimra::ui::FontCollection fonts;
    glimra::gfx::Typeface inter;
};
