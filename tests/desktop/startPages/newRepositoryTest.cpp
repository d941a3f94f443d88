// The new-repository page through the main window: the name check, the
// checks of "Create repository", and a real creation with the stored identity.

#include "tests/desktop/startPages/startPagesFixture.h"

#include <fstream>

using vantor::desktop::StatusLine;
using vantor::test::StartPagesFixture;
namespace fs = std::filesystem;

namespace {

class NewRepositoryTest : public StartPagesFixture {
protected:
    NewRepositoryTest()
    {
        fs::create_directories(sandbox.path("projects"));
        window->showNewRepositoryPage();
        app.offscreen().processPending();
    }
    /** Fills name and parent and waits for the name check's answer. */
    std::string nameCheck(const std::string& name, const std::string& parent)
    {
        enter(newPage().destination().parentField(), parent);
        enter(newPage().nameField(), name);
        settle([&] { return !newPage().status().text().empty(); });
        return newPage().status().text();
    }
};

} // namespace

TEST_F(NewRepositoryTest, CreatesTheRepositoryWithItsStarterFilesAndTheStoredIdentityAndOpensIt)
{
    settings->replaceGitConfig({ { "user.name", "Stored Person" }, { "user.email", "stored@example.org" } });
    makeWindow(); // the form shows the identity stored when it is built
    window->showNewRepositoryPage();
    app.offscreen().processPending();
    EXPECT_TRUE(newPage().nameField()->hasFocus());
    EXPECT_EQ(newPage().selectedGitignore(), 3u) << "Rust";
    EXPECT_EQ(newPage().selectedLicense(), 1u) << "MIT";
    EXPECT_NE(findLabel(newPage(), "4 files staged · author Stored Person"), nullptr);

    const fs::path target = sandbox.path("projects") / "fresh";
    EXPECT_EQ(nameCheck("fresh", sandbox.path("projects").string()), "✓ available at " + target.string());
    EXPECT_EQ(newPage().destination().folderNameText(), "fresh") << "the folder name follows the repository name";
    enter(newPage().descriptionField(), "A small tool");
    enter(newPage().messageField(), "Start the tool");

    newPage().startCreate();
    EXPECT_FALSE(newPage().isVisible()) << "the form is left at once";
    ASSERT_TRUE(runUntil([&] { return window->title() == "Vantor — fresh"; }));
    EXPECT_FALSE(newPage().isCreating());

    EXPECT_EQ(sandbox.readFile(target, ".gitignore"), "# Rust\n/target/\n");
    EXPECT_NE(sandbox.readFile(target, "LICENSE").find("Stored Person"), std::string::npos);
    EXPECT_NE(sandbox.readFile(target, "README.md").find("A small tool"), std::string::npos);
    EXPECT_EQ(sandbox.git(target, { "log", "-1", "--format=%an <%ae>|%s" }), "Stored Person <stored@example.org>|Start the tool\n");
    EXPECT_EQ(sandbox.git(target, { "ls-files" }), ".gitignore\nLICENSE\nREADME.md\n");
    EXPECT_EQ(sandbox.git(target, { "symbolic-ref", "HEAD" }), "refs/heads/main\n");
}

TEST_F(NewRepositoryTest, TheNameCheckAndCreateGiveTheSameAnswerAndAFailedCheckNeverClaimsTheFolderIsFree)
{
    fs::create_directories(sandbox.path("projects") / "taken");
    std::ofstream(sandbox.path("aFile")) << "not a folder\n";
    struct Case {
        const char* name;
        std::string parent;
        std::string answerStart; // of both the name check and Create's refusal
    };
    const Case cases[] = {
        { "taken", sandbox.path("projects").string(), "✗ \"" + (sandbox.path("projects") / "taken").string() + "\" already exists" },
        // The status query fails (a file where a folder should be): the check says so.
        { "name", sandbox.path("aFile").string(), "✗ cannot check \"" + (sandbox.path("aFile") / "name").string() + "\": " },
        { "name", "", "✗ set a destination folder" }, // one rule: no parent is no destination
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (" in " + c.parent));
        const std::string checked = nameCheck(c.name, c.parent);
        EXPECT_TRUE(checked.starts_with(c.answerStart)) << checked;
        EXPECT_EQ(checked.find("available"), std::string::npos);
        EXPECT_EQ(newPage().status().kind(), StatusLine::Error);

        newPage().startCreate();
        EXPECT_TRUE(newPage().isVisible()) << "nothing started";
        EXPECT_FALSE(newPage().isCreating());
        EXPECT_TRUE(newPage().destination().status().text().starts_with(c.answerStart)) << newPage().destination().status().text();
    }
    EXPECT_FALSE(fs::exists(sandbox.path("aFile") / "name"));

    enter(newPage().nameField(), "");
    newPage().startCreate();
    EXPECT_EQ(newPage().status().text(), "✗ enter a repository name");
}

TEST_F(NewRepositoryTest, AChangedParentAsksAgainSoAStaleAnswerIsNotLeftStanding)
{
    fs::create_directories(sandbox.path("other") / "tool");
    EXPECT_TRUE(nameCheck("tool", sandbox.path("projects").string()).starts_with("✓ available at "));
    enter(newPage().destination().parentField(), sandbox.path("other").string());
    EXPECT_EQ(newPage().status().text(), "") << "cleared by the edit";
    settle([&] { return !newPage().status().text().empty(); });
    EXPECT_TRUE(newPage().status().text().ends_with("already exists")) << newPage().status().text();
}

TEST_F(NewRepositoryTest, AFailedCreationIsToldToTheUser)
{
    enter(newPage().branchField(), "bad..branch"); // git init refuses this branch name
    nameCheck("broken", sandbox.path("projects").string());
    newPage().startCreate();
    ASSERT_TRUE(runUntil([&] { return !newPage().isCreating(); }));
    const auto toasts = toastLines();
    ASSERT_FALSE(toasts.empty());
    EXPECT_TRUE(toasts.back().starts_with("Repository not created: Could not create the repository at ")) << toasts.back();
    EXPECT_NE(toasts.back().find("broken"), std::string::npos);
    EXPECT_EQ(window->title(), "Vantor") << "nothing opened";
    EXPECT_EQ(newPage().status().kind(), StatusLine::Error) << "the form tells it too when shown again";
}
