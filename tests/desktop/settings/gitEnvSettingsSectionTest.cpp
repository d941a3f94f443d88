// The git environment section's picker on its own, with a UI queue the test
// drains: the order in which the checks of picked executables answer is the
// test's to choose.

#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/settings/gitEnvSettingsSection.h"
#include "foundation/settingsStore.h"
#include "tests/support/gitTest.h"
#include "tests/support/testQueue.h"

#include <fstream>

using namespace vantor::desktop;
namespace fs = std::filesystem;

namespace {

class GitEnvSettingsSectionTest : public vantor::testing::GitTest {
protected:
    /** Runs the completions posted so far, once `count` have been posted in all. */
    void answersPosted(std::size_t count)
    {
        while (ui.posted() < count)
            ASSERT_TRUE(ui.waitFor(1)) << "no answer came";
        ui.drain();
    }

    vantor::testing::TestQueue ui;
    vantor::UiExecutionContext uiContext { [this](std::function<void()> work) { ui.post(std::move(work)); } };
    vantor::ThreadPool pool { 2 }; // destroyed first: its workers post to the UI context
    vantor::SettingsStore store { sandbox.path("data") / "vantor.db" };
    GitEnvSettingsSection section { &store, pool.nextExecutor(), uiContext.executor(), {} };
};

} // namespace

TEST_F(GitEnvSettingsSectionTest, ALateAnswerForAnEarlierPickIsIgnored)
{
    // A git that answers only when the test lets it, picked before a file that is no git.
    const fs::path go = sandbox.path("go");
    const fs::path slow = vantor::testing::writeScript(sandbox.path("slow"), "git",
        "while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done\necho git version 2.99.0\n");
    const fs::path notGit = sandbox.path("notes.txt");
    std::ofstream(notGit) << "git version 1.0\n";

    section.probeCustomGit(slow.string());
    section.probeCustomGit(notGit.string());
    answersPosted(1);
    EXPECT_TRUE(section.isCustomGitInvalid());
    EXPECT_FALSE(section.isCheckingCustomGit());

    std::ofstream(go) << "";
    answersPosted(2);
    EXPECT_EQ(section.customGitPath(), notGit.string());
    EXPECT_EQ(section.customGitVersion(), "") << "the slow git's version would make the text file usable";
    EXPECT_TRUE(section.isCustomGitInvalid());

    // Picked again and answering in time, the same git is usable.
    section.probeCustomGit(slow.string());
    answersPosted(3);
    EXPECT_EQ(section.customGitVersion(), "2.99.0");
}
