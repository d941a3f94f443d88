// Writes the settings page, each section at the top of the window, in the
// light and the dark theme, as PNG files into the build folder's "pictures"
// (for a reviewer to look at; nothing is compared byte for byte).

#include "tests/desktop/settings/settingsPageFixture.h"

#include "common/searchPath.h"
#include "desktop/kit/palette.h"
#include "foundation/sqliteConnection.h"
#include "tests/desktop/settings/sshTestSupport.h"

#include <iostream>

using namespace vantor::desktop;
namespace fs = std::filesystem;

namespace {

class SettingsPicturesTest : public vantor::test::SettingsPageFixture {
protected:
    /** A machine as the first-run scan finds it: two gits, an identity, keys and a few settings. */
    void storeAScannedMachine()
    {
        const fs::path git = fs::canonical(vantor::findExecutableOnPath("git"));
        settings->replaceGitInstallations({ { std::nullopt, git.string(), "2.39.5", true },
            { std::nullopt, "/opt/homebrew/bin/git", "2.45.1", false } });
        settings->replaceGitConfig({ { "user.name", "Ann Lee" }, { "user.email", "ann@example.org" },
            { "credential.helper", "cache --timeout=3600" }, { "init.defaultBranch", "main" } });
        const fs::path ssh = sandbox.home() / ".ssh";
        const fs::path key = vantor::testing::makeSshKey(ssh, "id_ed25519", "");
        settings->replaceSshKeys({ { std::nullopt, key.string() + ".pub", true, "ED25519", "SHA256:x4Vb…9qE",
                                       "github.com gitlab.com" },
            { std::nullopt, (ssh / "id_rsa_work.pub").string(), false, "RSA", "", "git.example.org" } });
        m_keyOnDisk = key.string() + ".pub";
    }

    void writePictures(const std::string& theme)
    {
        const auto folder = fs::current_path() / "pictures";
        fs::create_directories(folder);
        native().resizeTo({ 1200, 900 });
        openSettings(0);
        const char* names[] = { "git", "appearance", "keys" };
        for (int section = 0; section < 3; ++section) {
            page()->scrollToSection(section);
            settle();
            const auto picture = native().picture();
            ASSERT_FALSE(picture.isEmpty());
            EXPECT_EQ(picture.pixel(1190, 880), currentPalette()[4]) << "the page colour right of the column";
            const fs::path file = folder / ("settings-" + std::string(names[section]) + "-" + theme + ".png");
            EXPECT_TRUE(picture.writePng(file.string()));
            std::cout << "picture: " << file.string() << '\n';
        }

        // The configuration card with its editor open and a refused key explained.
        page()->scrollToSection(0);
        settle();
        clickButton("+ Add entry");
        auto fields = widgetsOf<glimra::ui::TextField>(page()->content());
        ASSERT_GE(fields.size(), 3u);
        fields[fields.size() - 2]->setText("core editor");
        fields.back()->setText("vim -f");
        clickButton("Save");
        page()->scrollView()->setScrollY(page()->sectionOffsets()[1] - 560);
        settle();
        const fs::path file = folder / ("settings-git-config-" + theme + ".png");
        EXPECT_TRUE(native().picture().writePng(file.string()));
        std::cout << "picture: " << file.string() << '\n';
        clickButton("Cancel");
    }

    std::string m_keyOnDisk;
};

} // namespace

TEST_F(SettingsPicturesTest, WritesEachSectionLightAndDark)
{
    storeAScannedMachine();
    writePictures("light");

    settings->setSetting("appearance.themeVariant", "consoleDeep");
    loadAppearanceSettings(*settings);
    makeWindow(); // the theme applies at the next start
    writePictures("dark");
}

// Another program holds the settings database: each card says what it could
// not read where its rows would be.
TEST_F(SettingsPicturesTest, WritesTheCardsThatCouldNotBeReadLightAndDark)
{
    storeAScannedMachine();
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    for (bool dark : { false, true }) {
        makeWindowInTheme(dark);
        native().resizeTo({ 1200, 900 });
        vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
        other.execute("BEGIN EXCLUSIVE");
        openSettings(0);
        const char* names[] = { "git", "appearance" };
        for (int section = 0; section < 2; ++section) {
            page()->scrollToSection(section);
            settle();
            const fs::path file
                = folder / ("settings-notRead-" + std::string(names[section]) + "-" + (dark ? "dark" : "light") + ".png");
            EXPECT_TRUE(native().picture().writePng(file.string()));
            std::cout << "picture: " << file.string() << '\n';
        }
        other.execute("ROLLBACK");
    }
}
