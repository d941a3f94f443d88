// Switching the git installation in the settings page while a repository is
// open: the open history page's next git runs are the new installation's,
// and its status strip names the new version after the next refresh.

#include "tests/desktop/settings/settingsPageFixture.h"

#include "common/searchPath.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/historyPage.h"
#include "tests/support/process.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class GitInstallationSwitchTest : public vantor::test::SettingsPageFixture {
protected:
    /** A git that says it is version `version` and notes each other run in its own file before running git. */
    fs::path installation(const std::string& name, const std::string& version)
    {
        const fs::path git = fs::canonical(vantor::findExecutableOnPath("git"));
        return vantor::testing::writeScript(sandbox.path(name), "git",
            "for arg in \"$@\"; do [ \"$arg\" = --version ] && { echo 'git version " + version + "'; exit 0; }; done\n"
            "echo \"$@\" >> '" + ranFile(name).string() + "'\n"
            "exec '" + git.string() + "' \"$@\"\n");
    }
    fs::path ranFile(const std::string& name) { return sandbox.path("ran-" + name); }
    std::string ran(const std::string& name)
    {
        std::ifstream file(ranFile(name));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    vantor::desktop::HistoryPage* history() { return window->pages().historyPage; }
    bool stripShows(const std::string& text)
    {
        for (auto* label : widgetsOf<glimra::ui::Label>(history()->statusStrip()))
            if (label->text() == text)
                return true;
        return false;
    }
};

} // namespace

TEST_F(GitInstallationSwitchTest, TheOpenHistoryPageRunsTheInstallationChosenInSettings)
{
    settings->replaceGitInstallations({ { std::nullopt, installation("first", "9.1.0").string(), "9.1.0", true },
        { std::nullopt, installation("second", "9.2.0").string(), "9.2.0", false } });
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first commit");
    const std::string second = sandbox.commitFile(repo, "b.txt", "b\n", "second commit");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] {
        return history()->statusStrip() && stripShows("git 9.1.0") && history()->commitPager()
            && history()->commitPager()->isStreamComplete() && history()->snapshot().detail.hash == second;
    }));
    EXPECT_NE(ran("first").find("log"), std::string::npos) << ran("first");
    EXPECT_EQ(ran("second"), "");

    openSettings(0);
    clickButton("Use this one"); // the second row's
    ASSERT_TRUE(settings->gitInstallations().at(1).is_primary);
    window->closeSettings();
    ASSERT_TRUE(window->commandRegistry().invoke("repository.refresh"));
    ASSERT_TRUE(runUntil([&] { return stripShows("git 9.2.0"); })) << "the strip names the installation in use";
    // The strip learns the version from its own run; the refs are listed by
    // another, which a loaded machine may start later.
    EXPECT_TRUE(runUntil([&] { return ran("second").find("for-each-ref") != std::string::npos; }))
        << "the refresh ran the new one: " << ran("second");

    // The details of another commit come from the new installation too.
    const std::string before = ran("second");
    history()->jumpToCommit(second + "~1");
    ASSERT_TRUE(runUntil([&] { return history()->snapshot().detail.subject == "first commit"; }));
    EXPECT_NE(ran("second").substr(before.size()).find("show"), std::string::npos) << ran("second");
}
