// Every question the window asks before git runs, and every editor laid over
// a row, answers the keyboard as a user meets it, in the real main window
// against real repositories: Return (and the keypad's Enter, which comes as
// Return, with Num Lock's bit when it is on) does what the confirming button
// does, Escape what Cancel does. What git holds afterwards tells what ran.

#include "tests/desktop/sidebar/sidebarFixture.h"

#include "desktop/kit/branchRenamePopup.h"
#include "desktop/stashes/stashesPage.h"
#include "glimra/ui/dataTransfer.h"
#include "tests/desktop/mainWindow/widgetSearch.h"
#include "tests/support/authHttpServer.h"
#include "tests/support/dialogKeys.h"

#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

using vantor::testing::DialogKey;
using vantor::testing::dialogKeys;

/** A question, or an editor over a row, and what git holds once it is confirmed. */
struct Case {
    const char* title; // the dialog's; empty for an editor over a row
    std::function<void(const fs::path&)> make;
    std::function<void()> ask;       // what the user does that asks
    std::function<void()> typeFirst; // what the user types before the key, on the keyboard
    std::function<bool(const fs::path&)> confirmed;
};

// The questions and editors in the order of cases(), as the tests are named.
const char* const caseNames[] = { "DeleteBranch", "DeleteUnmergedBranch", "DeleteTag", "DeleteSeveralRefs", "MergeBranch",
    "CherryPick", "StashChanges", "AuthenticationRequired", "NewBranchEditor", "RenameEditor", "RemoteUrlEditor", "DropStash" };

class DialogKeysTest : public SidebarFixture, public ::testing::WithParamInterface<std::size_t> {
protected:
    /** What a question may change: every ref, the stashes, HEAD and the remotes. */
    std::string stateOf(const fs::path& repo)
    {
        return sandbox.git(repo, { "for-each-ref", "--format=%(refname) %(objectname)" })
            + sandbox.git(repo, { "stash", "list", "--format=%H %s" }) + sandbox.git(repo, { "rev-parse", "HEAD" })
            + sandbox.git(repo, { "remote", "-v" });
    }
    /** Types the key on the keyboard, where an editor over a row takes it. */
    void press(const DialogKey& key) { app.offscreen().pressKey(key.key, key.modifiers); }
    /** Drags one row onto another with the mouse. */
    void dragRow(Item* from, Item* onto)
    {
        const Point start = rowCentre(from);
        const Point end = rowCentre(onto);
        native().dragMouse(start, { start + Point { 0, 8 }, end });
    }
    desktop::StashesPage& stashesPage() { return *static_cast<desktop::StashesPage*>(window->pages().stashesPage); }

    /** Every question and editor, in the order of caseNames. */
    std::vector<Case> cases();

    std::optional<vantor::testing::AuthHttpServer> server;
    int withCredentialsBefore = 0;
    int made = 0;
};

std::vector<Case> DialogKeysTest::cases()
{
    const auto branch = [this](const fs::path& repo, const std::string& name, bool merged) {
        if (merged) {
            sandbox.branch(repo, name);
            return;
        }
        sandbox.git(repo, { "checkout", "-q", "-b", name });
        sandbox.commitFile(repo, name + ".txt", name + "\n", "on " + name);
        sandbox.checkout(repo, "main");
    };
    const auto deleteKey = [this](const std::vector<std::string>& refs) {
        return [this, refs] {
            std::vector<Item*> rows;
            for (const std::string& ref : refs)
                rows.push_back(item(ref));
            tree().setSelectedItems(rows);
            tree().setFocus(true);
            key(Key::Delete);
        };
    };
    const auto gone = [this](const std::vector<std::string>& refs) {
        return [this, refs](const fs::path& repo) {
            return std::ranges::none_of(refs, [&](const std::string& ref) { return hasRef(repo, ref); });
        };
    };
    const auto editRow = [this](std::function<Item*()> row) {
        return [this, row] {
            select(row());
            key(Key::F2);
        };
    };
    return {
        { "Delete Branch", [=, this](const fs::path& repo) { branch(repo, "topic", true); }, deleteKey({ "refs/heads/topic" }), {},
            gone({ "refs/heads/topic" }) },
        { "Delete Branch", [=, this](const fs::path& repo) { branch(repo, "wip", false); }, deleteKey({ "refs/heads/wip" }), {},
            gone({ "refs/heads/wip" }) },
        { "Delete Tag", [=, this](const fs::path& repo) { sandbox.git(repo, { "tag", "v1" }); }, deleteKey({ "refs/tags/v1" }), {},
            gone({ "refs/tags/v1" }) },
        { "Delete",
            [=, this](const fs::path& repo) {
                branch(repo, "topic", true);
                sandbox.git(repo, { "tag", "v1" });
            },
            deleteKey({ "refs/heads/topic", "refs/tags/v1" }), {}, gone({ "refs/heads/topic", "refs/tags/v1" }) },
        { "Merge Branch", [=, this](const fs::path& repo) { branch(repo, "topic", false); },
            [=, this] {
                dragRow(item("refs/heads/topic"), item("refs/heads/main"));
                app.offscreen().processPending(); // the posted merge asks now
            },
            {},
            [=, this](const fs::path& repo) {
                return sandbox.tryGit(repo, { "merge-base", "--is-ancestor", "topic", "main" }).exitCode == 0;
            } },
        { "Cherry-pick", [=, this](const fs::path& repo) { branch(repo, "side", false); },
            [=, this] {
                glimra::ui::DataTransfer payload;
                payload.setText("commit:" + sandbox.revParse(*window->currentRepository(), "side"));
                EXPECT_TRUE(native().dropFromOutside(rowCentre(item("refs/heads/main")), payload));
                app.offscreen().processPending();
            },
            {}, [=, this](const fs::path& repo) { return sandbox.git(repo, { "log", "-1", "--format=%s" }) == "on side\n"; } },
        { "Stash Changes", [=, this](const fs::path& repo) { sandbox.writeFile(repo, "a.txt", "changed\n"); },
            [=, this] { menuItem("Repository", "Stash Changes...")->trigger(); }, [=, this] { typeOnKeyboard("wip"); },
            [=, this](const fs::path& repo) { return sandbox.git(repo, { "stash", "list", "--format=%s" }) == "On main: wip\n"; } },
        { "Authentication Required",
            [=, this](const fs::path& repo) {
                const std::string served = "served-" + std::to_string(made) + ".git";
                sandbox.git(sandbox.makeBareRepo(served), { "update-server-info" });
                server.emplace(sandbox.root(), "Basic YWxpY2U6czNjcmV0"); // alice:s3cret
                withCredentialsBefore = server->requestsWithCredentials();
                sandbox.git(repo, { "remote", "add", "origin", server->url() + "/" + served });
            },
            [=, this] { menuItem("Repository", "Push")->trigger(); },
            [=, this] {
                typeOnKeyboard("alice");
                app.offscreen().pressKey(Key::Tab);
                typeOnKeyboard("s3cret");
            },
            [=, this](const fs::path&) { return server->requestsWithCredentials() > withCredentialsBefore; } },
        { "", {}, [=, this] { sidebar().startCreateBranchItem("refs/heads/main"); }, [=, this] { typeOnKeyboard("topic"); },
            [=, this](const fs::path& repo) { return hasRef(repo, "refs/heads/topic"); } },
        { "", [=, this](const fs::path& repo) { branch(repo, "topic", true); }, editRow([this] { return item("refs/heads/topic"); }),
            [=, this] { typeOnKeyboard("renamed"); },
            [=, this](const fs::path& repo) { return hasRef(repo, "refs/heads/renamed") && !hasRef(repo, "refs/heads/topic"); } },
        { "",
            [=, this](const fs::path& repo) {
                // A branch that tracks the remote shows the remote's URL under it.
                const fs::path remote = sandbox.makeBareRepo("remote-" + std::to_string(made) + ".git");
                sandbox.git(repo, { "remote", "add", "origin", remote.string() });
                sandbox.git(repo, { "push", "-q", "-u", "origin", "main" });
            },
            editRow([this] { return sidebar().remoteUrlItem("origin", false); }),
            [=, this] {
                app.offscreen().pressKey(Key::Character, KeyModifier::Control, "a");
                typeOnKeyboard("/srv/new.git");
            },
            [=, this](const fs::path& repo) { return sandbox.git(repo, { "remote", "get-url", "origin" }) == "/srv/new.git\n"; } },
        // Last: it leaves the Stashes tab showing.
        { "Drop stash?",
            [=, this](const fs::path& repo) {
                sandbox.writeFile(repo, "a.txt", "changed\n");
                sandbox.git(repo, { "stash", "push", "-q", "-m", "saved" });
            },
            [=, this] {
                window->showStashes();
                ASSERT_TRUE(runUntil([this] { return !stashesPage().isLoadingStashes() && stashesPage().stashes().size() == 1; }));
                glimra::ui::Button* drop = findButton(stashesPage(), "Drop");
                ASSERT_NE(drop, nullptr);
                click(centreOf(*drop));
            },
            {}, [=, this](const fs::path& repo) { return sandbox.git(repo, { "stash", "list" }).empty(); } },
    };
}

TEST_P(DialogKeysTest, TakesReturnAsItsConfirmingButtonAndEscapeAsCancel)
{
    const std::vector<Case> all = cases();
    ASSERT_EQ(all.size(), std::size(caseNames));
    const Case& c = all.at(GetParam());
    for (const DialogKey& key : dialogKeys) {
        SCOPED_TRACE(key.what);
        const fs::path repo = sandbox.makeRepo("project-" + std::to_string(++made));
        sandbox.commitFile(repo, "a.txt", "a\n", "first");
        if (c.make)
            c.make(repo);
        open(repo);
        const std::string before = stateOf(repo);
        dialogTitles.clear();
        answerDialogs([&](glimra::ui::Dialog& dialog) {
            if (c.typeFirst) {
                // As a window manager gives a new window the keyboard.
                glimra::ui::offscreen::OffscreenApplication::windowOf(dialog).gainFocus();
                c.typeFirst();
            }
            vantor::testing::answerWithKey(app.offscreen(), dialog, key);
        });
        c.ask();
        if (!*c.title) {
            if (c.typeFirst)
                c.typeFirst();
            press(key);
        }
        ASSERT_TRUE(runUntil([&] { return !anyDialogRunning() && allTasksEnded(); }));
        EXPECT_EQ(dialogTitles, *c.title ? std::vector<std::string> { c.title } : std::vector<std::string> {});
        EXPECT_EQ(c.confirmed(repo), key.confirms) << stateOf(repo);
        if (!key.confirms)
            EXPECT_EQ(stateOf(repo), before);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryQuestionAndEditor, DialogKeysTest, ::testing::Range<std::size_t>(0, std::size(caseNames)),
    [](const auto& info) { return std::string(caseNames[info.param]); });

} // namespace
} // namespace vantor::test
