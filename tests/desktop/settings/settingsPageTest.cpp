// The settings page in the real main window on the offscreen backend: the
// page's frame, the git environment section against a private HOME (global
// git configuration, installations, ~/.ssh and an ssh-agent of the test's
// own), the appearance section and the key bindings section.

#include "tests/desktop/settings/settingsPageFixture.h"

#include "common/searchPath.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/kit/page.h"
#include "desktop/kit/palette.h"
#include "desktop/mainWindow/shortcutText.h"
#include "desktop/firstRun/firstRunDialog.h"
#include "desktop/settings/gitEnvironmentTasks.h"
#include "desktop/settings/passphraseDialog.h"
#include "desktop/settings/shortcutCaptureControl.h"
#include "foundation/sqliteConnection.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/select.h"
#include "glimra/ui/timer.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/process.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/desktop/settings/sshTestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vantor::desktop;
namespace fs = std::filesystem;
using vantor::testing::runProcess;

namespace {

class SettingsPageTest : public vantor::test::SettingsPageFixture {
protected:
    std::string globalConfig(const std::string& key)
    {
        auto result = runProcess({ "git", "config", "--global", "--get", key });
        return result.exitCode == 0 ? result.out.substr(0, result.out.size() - 1) : "<unset>";
    }

    /** Stores `git` as the one installation, in use. */
    void storeGitInUse(const fs::path& git)
    {
        settings->replaceGitInstallations({ { std::nullopt, git.string(), "2.39", true } });
    }

    void saveConfigEntry(const std::string& key, const std::string& value)
    {
        const bool opening = !button("Save");
        if (opening)
            clickButton("+ Add entry");
        settle(); // the deferred focus lands on the key field
        auto fields = widgetsOf<glimra::ui::TextField>(page()->content());
        // The picker's read-only path field comes first; then the editor's key and value.
        ASSERT_GE(fields.size(), 3u);
        glimra::ui::TextField* keyField = fields[fields.size() - 2];
        glimra::ui::TextField* valueField = fields.back();
        if (opening) {
            EXPECT_TRUE(keyField->hasFocus()) << "the key field takes the focus";
        }
        keyField->setText(key);
        valueField->setText(value);
        clickButton("Save");
    }

    /** The shortcut cell of the command titled `title`. */
    ShortcutCaptureControl* captureControlOf(const std::string& title)
    {
        for (auto* candidate : widgetsOf<glimra::ui::Label>(page()->content())) {
            if (candidate->text() != title)
                continue;
            Widget* row = candidate->parent() ? candidate->parent()->parent() : nullptr;
            auto controls = widgetsOf<ShortcutCaptureControl>(row);
            if (controls.size() == 1)
                return controls.front();
        }
        return nullptr;
    }
};

} // namespace

TEST_F(SettingsPageTest, OpensAtEachSectionAndLeavesByTheBreadcrumb)
{
    ASSERT_NE(page(), nullptr);
    EXPECT_FALSE(page()->isVisible());
    const auto offsets = page()->sectionOffsets();
    EXPECT_EQ(offsets[0], 0);
    // Each section starts below the padding, the breadcrumb, its gap, the sections before it and a gap of 28.
    auto heightOf = [](auto& section) {
        int total = 0;
        section.build([&](std::unique_ptr<Widget>, int height) { total += height; },
            [&](int height) { total += height; }, currentPalette());
        return total;
    };
    const int gitHeight = heightOf(page()->gitEnvSection());
    const int appearanceHeight = heightOf(page()->appearanceSection());
    EXPECT_EQ(appearanceHeight, 42 + 214 + 158 + 158 + 4 * 16);
    EXPECT_EQ(offsets[1], 28 + breadcrumbHeight() + 8 + gitHeight + 28);
    EXPECT_EQ(offsets[2], offsets[1] + appearanceHeight + 28);
    EXPECT_EQ(page()->content()->children().front()->width(), SettingsPage::columnWidth) << "the column keeps its width where the window has room for it";

    openSettings(2); // help.keyboardShortcuts opens the key bindings
    EXPECT_TRUE(page()->isVisible());
    EXPECT_EQ(page()->scrollView()->scrollY(), std::min(offsets[2], page()->scrollView()->maxScrollY()));
    EXPECT_TRUE(shows("Key bindings"));
    window->showSettings(1);
    EXPECT_EQ(page()->scrollView()->scrollY(), offsets[1]);
    for (int outside : { 3, -1 }) {
        page()->scrollToSection(outside);
        EXPECT_EQ(page()->scrollView()->scrollY(), offsets[1]) << outside;
    }

    // A rebuild after a change keeps the place the user scrolled to.
    page()->appearanceSection().selectAccent("rose");
    settle();
    EXPECT_EQ(page()->scrollView()->scrollY(), offsets[1]);
    EXPECT_TRUE(shows("rose"));

    clickButton("\u2190  Main");
    EXPECT_FALSE(page()->isVisible());

    // With the focus inside the page, Escape leaves it like the back link.
    openSettings(0);
    clickButton("+ Add entry");
    settle();
    key(Key::Escape);
    settle();
    EXPECT_FALSE(page()->isVisible());

    // What changed while the page was hidden shows when it opens again.
    settings->replaceGitConfig({ { "user.name", "Grace Hopper" } });
    openSettings(0);
    EXPECT_TRUE(shows("Grace Hopper"));
    clickButton("\u2190  Main");

    // From an open repository the breadcrumb leads back to it.
    ASSERT_TRUE(window->openRepository(sandbox.makeRepo("project")).has_value());
    openSettings(0);
    clickButton("\u2190  Repository");
    EXPECT_FALSE(page()->isVisible());
    EXPECT_TRUE(window->tabView()->isVisible());
}

TEST_F(SettingsPageTest, IdentityAndConfigEntriesGoThroughGitFirst)
{
    storeGitInUse(vantor::findExecutableOnPath("git"));
    openSettings(0);
    EXPECT_TRUE(shows("Not configured")) << "nothing stored yet";

    // A name with spaces and letters beyond ASCII reaches git as one argument.
    const std::string name = "Zoë  Ångström";
    saveConfigEntry("user.name", name);
    ASSERT_TRUE(runUntil([&] { return settings->gitConfig().contains("user.name"); }));
    settle();
    EXPECT_EQ(globalConfig("user.name"), name);
    EXPECT_EQ(settings->gitConfig().at("user.name"), name);
    EXPECT_TRUE(shows(name)) << "the identity card shows the new name";
    EXPECT_EQ(button("Save"), nullptr) << "the editor closed";
    EXPECT_NE(button("+ Add entry"), nullptr);

    // Saving a stored key replaces it, in git and in the table.
    saveConfigEntry("user.name", "-Ada Lovelace");
    ASSERT_TRUE(runUntil([&] { return settings->gitConfig().at("user.name") == "-Ada Lovelace"; }));
    EXPECT_EQ(globalConfig("user.name"), "-Ada Lovelace");
    EXPECT_EQ(settings->gitConfig().size(), 1u);
    EXPECT_TRUE(shows("~/.gitconfig \u00B7 1 entry"));
}

// What the first-run scan counts is what the card lists: every entry of the
// global configuration, not only the few the other probes read.
TEST_F(SettingsPageTest, TheConfigCardListsEveryEntryTheFirstRunScanCounted)
{
    const fs::path home = sandbox.path("fresh-home");
    fs::create_directories(home);
    std::ofstream(home / ".gitconfig") << "[user]\n\tname = Ann Lee\n\temail = ann@example.org\n"
                                          "[init]\n\tdefaultBranch = trunk\n";
    vantor::testing::ScopedEnvironment environment("HOME", home.string());

    // The scan as a first start runs it, Continue pressed once every probe is done.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, poll] {
        auto* dialog = dynamic_cast<FirstRunDialog*>(app.windows().back());
        if (dialog && dialog->probeState(dialog->probeCount() - 1) == FirstRunDialog::ProbeState::done) {
            dialog->proceed();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        app.post(*poll);
    };
    app.post(*poll);
    window->runFirstRun();
    *poll = nullptr; // breaks the cycle
    ASSERT_TRUE(settings->firstRunComplete());
    EXPECT_EQ(settings->probeMetadata("global_config_entries_count"), "3");

    openSettings(0);
    EXPECT_TRUE(shows("~/.gitconfig \u00B7 3 entries"));
    for (const char* shown : { "user.name", "Ann Lee", "user.email", "ann@example.org", "init.defaultbranch", "trunk" })
        EXPECT_TRUE(shows(shown)) << shown;
}

TEST_F(SettingsPageTest, AFailedOrRefusedConfigWriteSaysSoOnTheCard)
{
    storeGitInUse(vantor::findExecutableOnPath("git"));
    settings->replaceGitConfig({ { "user.email", "old@example.org" } });
    openSettings(0);
    const std::string before = globalConfig("user.email");

    // Keys git would read as options, or not as keys, never reach git.
    for (const std::string key : { "--global", "useremail" }) {
        SCOPED_TRACE(key);
        saveConfigEntry(key, "x");
        settle();
        EXPECT_TRUE(shows("is not a git configuration key"));
        EXPECT_NE(button("Save"), nullptr) << "the editor stays open with what was typed";
    }

    // Another writer holds git's lock: git fails, and its own words are shown.
    std::ofstream(sandbox.home() / ".gitconfig.lock") << "";
    saveConfigEntry("user.email", "new@example.org");
    ASSERT_TRUE(runUntil([&] { settle(); return shows("could not lock config file"); }));
    EXPECT_TRUE(shows("git config --global user.email failed"));
    EXPECT_EQ(settings->gitConfig().at("user.email"), "old@example.org") << "the table follows git only";
    EXPECT_EQ(globalConfig("user.email"), before);
    auto fields = widgetsOf<glimra::ui::TextField>(page()->content());
    EXPECT_EQ(fields.back()->text(), "new@example.org") << "what was typed is kept for another try";

    // Without any git nothing runs, and the card says why.
    fs::remove(sandbox.home() / ".gitconfig.lock");
    settings->replaceGitInstallations({});
    vantor::testing::ScopedEnvironment noGit("PATH", sandbox.path("no-git").string());
    clickButton("Save");
    EXPECT_TRUE(shows("git executable not found"));
}

// A config write whose git waits (here on a ~/.gitconfig that another
// program made a FIFO) says on the card that it runs, and a second Save
// starts nothing; the editor's "Cancel" ends git's process, and the card says
// the write was cancelled.
TEST_F(SettingsPageTest, CancelEndsAConfigWriteWhoseGitWaits)
{
    storeGitInUse(vantor::findExecutableOnPath("git"));
    openSettings(0);
    const fs::path config = sandbox.home() / ".gitconfig";
    fs::remove(config);
    ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(config, std::chrono::seconds(30)); // lets a git not ended go
    const auto stored = settings->gitConfig();

    saveConfigEntry("user.email", "new@example.org");
    const std::vector<std::string> command { "config", "--global", "user.email", "new@example.org" };
    std::vector<pid_t> writing;
    ASSERT_TRUE(runUntil([&] { return !(writing = vantor::testing::processesRunningWith(command)).empty(); }));
    settle();
    EXPECT_TRUE(shows("Saving with git config --global user.email\u2026"));
    clickButton("Save");
    settle();
    EXPECT_EQ(vantor::testing::processesRunningWith(command).size(), writing.size()) << "a second git was started";

    clickButton("Cancel");
    ASSERT_TRUE(runUntil([&] { settle(); return shows("git config --global user.email was cancelled"); }));
    for (const pid_t pid : writing)
        EXPECT_TRUE(vantor::testing::processEnds(pid)) << "git still runs";
    EXPECT_FALSE(shows("Saving with"));
    EXPECT_EQ(button("Save"), nullptr) << "the editor closed";
    EXPECT_EQ(settings->gitConfig(), stored);
    EXPECT_FALSE(watchdog.fired()) << "git was left waiting on the FIFO";
}

TEST_F(SettingsPageTest, AConfigWriteRunsTheInstallationInUse)
{
    // Stand-ins for two installations, each recording that it ran and with what.
    auto installation = [&](const std::string& name) {
        const std::string record = sandbox.path("ran").string();
        return vantor::testing::writeScript(sandbox.path(name), "git", "echo " + name + " \"$@\" >> '" + record + "'\n");
    };
    settings->replaceGitInstallations({ { std::nullopt, installation("earlier").string(), "2.39", false },
        { std::nullopt, installation("chosen").string(), "2.39", true } });
    openSettings(0);
    saveConfigEntry("user.name", "Ada");
    ASSERT_TRUE(runUntil([&] { return settings->gitConfig().contains("user.name"); }));
    EXPECT_EQ(sandbox.readFile(sandbox.root(), "ran"), "chosen config --global user.name Ada\n");
}

TEST_F(SettingsPageTest, InstallationsSwitchAndAPickedGitIsCheckedFirst)
{
    const fs::path git = fs::canonical(vantor::findExecutableOnPath("git"));
    const fs::path bin = sandbox.path("bin");
    fs::create_directories(bin);
    fs::create_symlink(git, bin / "git");
    settings->replaceGitInstallations({ { std::nullopt, git.string(), "2.39.5", true },
        { std::nullopt, (bin / "git").string(), "", false },
        { std::nullopt, sandbox.path("gone/git").string(), "1.0", false } });
    openSettings(0);
    EXPECT_TRUE(shows("3 found"));
    EXPECT_NE(button("Reveal in File Manager"), nullptr);
    EXPECT_TRUE(shows("missing"));
    EXPECT_EQ(vantor::desktop::GitRepoLoader(settings.get()).gitPath(), git);

    clickButton("Use this one", 0); // the link in the second row
    auto rows = settings->gitInstallations();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].is_primary);
    EXPECT_TRUE(rows[1].is_primary);
    EXPECT_EQ(vantor::desktop::GitRepoLoader(settings.get()).gitPath(), bin / "git") << "the loader runs the new one";

    // Picking: the chooser hands back a file that is not executable.
    const fs::path chooser = sandbox.path("chooser");
    const fs::path notGit = sandbox.path("notes.txt");
    std::ofstream(notGit) << "git version 1.0\n";
    const std::string path = chooser.string() + ":" + std::getenv("PATH");
    vantor::testing::ScopedEnvironment pathVariable("PATH", path);
    vantor::testing::writeScript(chooser, "zenity", "cat '" + sandbox.path("choice").string() + "'\n");
    std::ofstream(sandbox.path("choice")) << notGit.string() << "\n";
    clickButton("Browse\u2026");
    ASSERT_TRUE(runUntil([&] { settle(); return shows("Not a valid git executable"); }));
    EXPECT_EQ(button("Use this one", 2), nullptr) << "an invalid pick cannot be used";

    // Then the real git: its version shows, and it can be made the one in use.
    std::ofstream(sandbox.path("choice")) << git.string() << "\n";
    clickButton("Browse\u2026");
    ASSERT_TRUE(runUntil([&] { return !page()->gitEnvSection().customGitVersion().empty(); }));
    settle();
    EXPECT_TRUE(shows("v" + page()->gitEnvSection().customGitVersion()));
    clickButton("Use this one", 2); // the picker's button follows the rows' ones
    rows = settings->gitInstallations();
    ASSERT_EQ(rows.size(), 3u) << "a stored path is not added twice";
    EXPECT_TRUE(rows[0].is_primary);
    EXPECT_FALSE(rows[1].is_primary);
    EXPECT_EQ(vantor::desktop::GitRepoLoader(settings.get()).gitPath(), git);
}

TEST_F(SettingsPageTest, TheCardsLearnWhetherTheirFilesExistFromAWorker)
{
    // A path on a hung mount would freeze the page if the build asked the file system itself.
    const fs::path git = fs::canonical(vantor::findExecutableOnPath("git"));
    settings->replaceGitInstallations({ { std::nullopt, git.string(), "2.39.5", true },
        { std::nullopt, sandbox.path("gone/git").string(), "1.0", false } });
    const fs::path key = vantor::testing::makeSshKey(sandbox.home() / ".ssh", "id_plain", "").string() + ".pub";
    settings->replaceSshKeys({ { std::nullopt, key.string(), true, "", "", "" },
        { std::nullopt, (sandbox.home() / ".ssh" / "id_gone.pub").string(), false, "", "", "" } });

    // Built at once, before any answer has come back to the UI thread.
    window->showSettings(0);
    EXPECT_TRUE(shows("checking\u2026")) << "an installation's state waits for its answer";
    EXPECT_TRUE(shows("checking the file\u2026"));
    EXPECT_FALSE(shows("in use"));
    EXPECT_FALSE(shows("missing"));
    EXPECT_FALSE(shows("loaded in ssh-agent"));

    // Then the rows take the answers.
    settleFileChecks();
    auto labelsReading = [&](std::string_view text) {
        return std::ranges::count_if(widgetsOf<glimra::ui::Label>(page()->content()),
            [&](glimra::ui::Label* candidate) { return candidate->text() == text; });
    };
    EXPECT_FALSE(shows("checking"));
    EXPECT_EQ(labelsReading("in use"), 1);
    EXPECT_EQ(labelsReading("missing"), 1) << "the gone installation";
    EXPECT_EQ(labelsReading("loaded in ssh-agent"), 1);
    EXPECT_EQ(labelsReading("file missing"), 1);

    // A later build asks again: a key deleted meanwhile shows as missing once the answer is in.
    fs::remove(key);
    clickButton("\u2190  Main");
    window->showSettings(0);
    EXPECT_TRUE(shows("loaded in ssh-agent")) << "the last answer shows until the new one comes";
    settleFileChecks();
    EXPECT_EQ(labelsReading("file missing"), 2);
}

TEST_F(SettingsPageTest, SshKeysLoadIntoTheAgentWithTheirPassphraseAskedByOurDialog)
{
    const fs::path ssh = sandbox.home() / ".ssh";
    const fs::path plain = vantor::testing::makeSshKey(ssh, "id_plain", "");
    const fs::path locked = vantor::testing::makeSshKey(ssh, "id_locked", "two words");
    settings->replaceSshKeys({ { std::nullopt, plain.string() + ".pub", false, "ED25519", "", "github.com  example.org" },
        { std::nullopt, locked.string() + ".pub", false, "", "", "" },
        { std::nullopt, (ssh / "id_gone.pub").string(), true, "", "", "" } });
    vantor::testing::SshAgent agent(sandbox.path("agent.sock"));
    openSettings(0);
    EXPECT_TRUE(shows("3 keys \u00B7 1 in agent"));
    EXPECT_TRUE(shows("file missing"));
    EXPECT_TRUE(shows("github.com"));

    clickButton("Add to agent", 0);
    ASSERT_TRUE(runUntil([&] { return settings->sshKeys()[0].loaded_in_agent; }));
    settle();
    EXPECT_TRUE(shows("loaded in ssh-agent"));
    EXPECT_NE(agent.listedKeys().find("id_plain"), std::string::npos);

    // A loaded key offers its public half, whole, final line break included.
    clickButton("Copy public", 0);
    std::ifstream publicKey(plain.string() + ".pub");
    const std::string publicText((std::istreambuf_iterator<char>(publicKey)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(runUntil([&] { return app.clipboard()->text() == publicText; }));
    EXPECT_TRUE(publicText.ends_with("\n"));

    // The locked key: our dialog asks; the first answer is wrong, then cancelled, then right.
    std::vector<std::string> answers = { "wrong", "", "two words" };
    std::size_t asked = 0;
    glimra::ui::Timer answering;
    answering.onExpired().connect([&] {
        for (glimra::ui::Window* open : app.windows()) {
            auto* dialog = dynamic_cast<PassphraseDialog*>(open);
            if (!dialog || asked >= answers.size())
                continue;
            EXPECT_TRUE(dialog->passphraseField()->isPasswordMode());
            const std::string answer = answers[asked++];
            if (answer.empty()) {
                dialog->reject();
            } else {
                dialog->passphraseField()->setText(answer);
                dialog->accept();
            }
        }
    });
    answering.setExpirationInterval(std::chrono::milliseconds(20));

    auto attempt = [&](std::size_t answersGiven) {
        clickButton("Add to agent", 0);
        return runUntil([&] { return asked == answersGiven && (settings->sshKeys()[1].loaded_in_agent
                                    || page()->gitEnvSection().sshKeyErrors().contains(locked.string() + ".pub")); });
    };
    ASSERT_TRUE(attempt(1));
    ASSERT_TRUE(runUntil([&] { settle(); return shows("ssh-add failed: incorrect passphrase"); }));
    ASSERT_TRUE(runUntil([&] {
        return page()->gitEnvSection().sshKeyErrors().at(locked.string() + ".pub") == "incorrect passphrase";
    }));
    ASSERT_TRUE(attempt(2));
    ASSERT_TRUE(runUntil([&] { settle(); return shows("passphrase entry cancelled"); }));
    EXPECT_FALSE(settings->sshKeys()[1].loaded_in_agent) << "a cancelled prompt is a failure";
    clickButton("Add to agent", 0);
    ASSERT_TRUE(runUntil([&] { return settings->sshKeys()[1].loaded_in_agent; }));
    answering.stop();
    settle();
    EXPECT_FALSE(shows("ssh-add failed")) << "a success clears the failure";
    EXPECT_NE(agent.listedKeys().find("id_locked"), std::string::npos);
    EXPECT_TRUE(shows("3 keys \u00B7 3 in agent"));
}

TEST_F(SettingsPageTest, SshAddWithoutAnAgentShowsItsErrorOnTheKey)
{
    const fs::path key = vantor::testing::makeSshKey(sandbox.home() / ".ssh", "id_plain", "");
    settings->replaceSshKeys({ { std::nullopt, key.string() + ".pub", false, "", "", "" } });
    vantor::testing::ScopedEnvironment socket("SSH_AUTH_SOCK", sandbox.path("no-agent.sock").string());
    openSettings(0);
    EXPECT_TRUE(shows("1 key \u00B7 0 in agent"));
    clickButton("Add to agent");
    ASSERT_TRUE(runUntil([&] { settle(); return shows("ssh-add failed: "); }));
    EXPECT_TRUE(shows("agent")) << label("ssh-add failed: ")->text();
    EXPECT_FALSE(settings->sshKeys()[0].loaded_in_agent);
}

TEST_F(SettingsPageTest, AppearanceChoicesAreStoredAndTheThemeAppliesAtTheNextStart)
{
    openSettings(1);
    const Palette before = currentPalette();
    ASSERT_NE(label("Console Deep"), nullptr);
    clickWidget(label("Console Deep")); // anywhere on a tile selects it
    EXPECT_EQ(settings->getSetting("appearance.themeVariant"), "consoleDeep");
    EXPECT_EQ(currentPalette(), before) << "the running window keeps its colours";

    // The date format's segmented control is the first widget of the row's controls; its middle is "ISO 8601".
    Widget* dateRow = label("Date format")->parent()->parent();
    Widget* segmented = dateRow->children().back()->children().front().get();
    clickWidget(segmented);
    EXPECT_EQ(settings->getSetting("appearance.dateFormat"), "iso8601");
    EXPECT_TRUE(shows("e.g. 2026-06-15T10:32:00"));

    // An accent swatch; the text beside the swatches names the stored accent.
    Widget* accentRow = label("Accent color")->parent()->parent()->children().back().get();
    clickWidget(accentRow->children()[2].get()); // moss
    EXPECT_EQ(settings->getSetting("appearance.accent"), "moss");
    EXPECT_TRUE(shows("moss"));

    auto selects = widgetsOf<glimra::ui::Select>(page()->content());
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[1]->selectedIndex(), 1u) << "never stored: 13 px";
    selects[0]->setSelectedIndex(2);
    selects[1]->setSelectedIndex(3);
    settle();
    EXPECT_EQ(settings->getSetting("appearance.uiFontFamily"), "JetBrainsMono");
    EXPECT_EQ(settings->getSetting("appearance.uiFontSize"), "15");

    // The grouping switches write "1"/"0" and apply at once through the window's callback.
    int applied = 0;
    page()->setOnAppearanceChanged([&] { ++applied; });
    auto boxes = widgetsOf<glimra::ui::CheckBox>(page()->content());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0]->isChecked()) << "never stored: grouped";
    clickWidget(boxes[0]);
    EXPECT_EQ(settings->getSetting("appearance.collapseRefs.slash"), "0");
    EXPECT_EQ(applied, 1);
    clickWidget(widgetsOf<glimra::ui::CheckBox>(page()->content())[0]);
    EXPECT_EQ(settings->getSetting("appearance.collapseRefs.slash"), "1");
    EXPECT_EQ(applied, 2);

    // The next start reads the stored variant: the palette is the dark one.
    loadAppearanceSettings(*settings);
    EXPECT_NE(currentPalette(), before);
    EXPECT_TRUE(isDarkVariant(selectedThemeVariant()));
}

// Another program holds the settings database past the wait: the choices
// made meanwhile are told as not saved yet, and once the database is free
// they are saved, in the order they were made, without being made again, and
// the page shows them.
TEST_F(SettingsPageTest, ChoicesMadeWhileAnotherProgramHoldsTheDatabaseAreSavedOnceItIsFree)
{
    settings->setSetting("appearance.accent", "sky");
    openSettings(1);
    auto accentSwatch = [&](std::size_t index) {
        return label("Accent color")->parent()->parent()->children().back()->children()[index].get();
    };
    auto stored = [&](vantor::SqliteConnection& db, const std::string& key) {
        auto query = db.prepare("SELECT value FROM settings WHERE key = ?1");
        query.bind(1, key);
        return query.step() ? query.columnText(0) : std::string("<none>");
    };

    vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
    other.execute("BEGIN EXCLUSIVE");
    clickWidget(label("Console Deep"));
    settle();
    clickWidget(accentSwatch(1)); // violet
    settle();
    EXPECT_EQ(toastLines(),
              (std::vector<std::string> {
                  "Not saved yet: The theme is saved as soon as the settings database is free: another program holds it.",
                  "Not saved yet: The accent colour is saved as soon as the settings database is free: another program holds it." }));
    advance(10000); // the toasts go, and with them what they covered
    clickWidget(accentSwatch(2)); // moss, after the one before
    settle();
    EXPECT_EQ(settings->waitingChanges(), 3u);
    EXPECT_TRUE(page()->isVisible());
    EXPECT_EQ(stored(other, "appearance.accent"), "sky") << "not written while held";
    other.execute("ROLLBACK");

    ASSERT_TRUE(runUntil([&] { return settings->waitingChanges() == 0; })) << "never saved";
    EXPECT_EQ(stored(other, "appearance.themeVariant"), "consoleDeep");
    EXPECT_EQ(stored(other, "appearance.accent"), "moss") << "the later choice, written last";
    // Rebuilt once the choices are in the database: it reads them.
    EXPECT_TRUE(runUntil([&] { return !shows("could not be read") && shows("moss"); })) << "the page still shows what it could not read";
}

// Another program holds the settings database while a repository opens and
// the settings are shown (Ctrl+,): the program goes on, no call of the
// window's thread waits past a frame, every card shows what it could read and
// says what it could not, and once the database is free the next look reads
// it all, the open is recorded, and so is the next.
TEST_F(SettingsPageTest, WhileAnotherProgramHoldsTheDatabaseEachCardSaysWhatItCouldNotRead)
{
    using namespace std::chrono_literals;
    const std::filesystem::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    settings->replaceGitInstallations({ { std::nullopt, "/opt/git/bin/git", "2.39.2", true } });
    settings->replaceGitConfig({ { "user.name", "Ann Lee" }, { "core.editor", "vim" } });
    settings->replaceSshKeys({ { std::nullopt, sandbox.path("keys/id_ed25519.pub").string(), false, "ED25519", "SHA256:abc", "" } });

    vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
    other.execute("BEGIN EXCLUSIVE");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    settle();
    key(Key::Character, KeyModifier::Control, ",");
    settle();
    EXPECT_TRUE(window->currentRepository().has_value()) << "the repository is open behind the settings";
    ASSERT_TRUE(page()->isVisible());
    const std::string locked = " could not be read: database is locked.";
    for (const std::string what :
         { "The git installations", "Your git identity", "The SSH keys", "The global git config", "The appearance settings" }) {
        EXPECT_TRUE(shows(what + locked)) << what;
    }
    EXPECT_TRUE(shows("Custom git path")) << "what needs no reading shows";
    EXPECT_FALSE(shows("Ann Lee"));
    const auto toasts = toastLines();
    EXPECT_NE(std::ranges::find(toasts, "Not saved yet: The list of recent repositories is saved as soon as the settings "
                                        "database is free: another program holds it."),
              toasts.end())
        << ::testing::PrintToString(toasts);
    other.execute("ROLLBACK");

    page()->closeRequested.emit(); // the breadcrumb's way back
    settle();
    ASSERT_FALSE(page()->isVisible());
    key(Key::Character, KeyModifier::Control, ",");
    settleFileChecks();
    EXPECT_FALSE(shows(locked));
    EXPECT_TRUE(shows("/opt/git/bin/git"));
    EXPECT_TRUE(shows("Ann Lee"));
    EXPECT_TRUE(shows("core.editor"));
    EXPECT_TRUE(shows("id_ed25519.pub"));
    ASSERT_EQ(settings->recentRepositories().size(), 1u) << "the open made while held is recorded";
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_EQ(settings->recentRepositories().size(), 1u) << "the next open is recorded in its place";
}

TEST_F(SettingsPageTest, ARecordedChordBindsItsCommandAndAChordInUseIsRefused)
{
    openSettings(2);
    auto* control = captureControlOf("Keyboard Shortcuts");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->keys().empty()) << "no chord by default";
    clickWidget(control);
    ASSERT_TRUE(captureControlOf("Keyboard Shortcuts")->isRecording());

    key(Key::Control, KeyModifier::Control); // a modifier alone keeps listening
    EXPECT_EQ(page()->keyBindingsSection().recordingCommandId(), "help.keyboardShortcuts");
    key(Key::Character, KeyModifier::Control | KeyModifier::Shift, "k");
    settle();
    EXPECT_EQ(formatShortcutText(window->keyMapManager().shortcutFor("help.keyboardShortcuts")), "Ctrl+Shift+k");
    const auto stored = settings->keyBindingOverrides();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].shortcut, "Ctrl+Shift+k");
    EXPECT_EQ(captureControlOf("Keyboard Shortcuts")->keys(), (std::vector<std::string> { "Ctrl", "Shift", "K" }));
    auto* item = menuItem("Help", "Keyboard Shortcuts");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(formatShortcutText(item->shortcut()), "Ctrl+Shift+k") << "the menu shows the new chord";

    // The chord runs its command.
    window->showMainPage();
    settle();
    EXPECT_FALSE(page()->isVisible());
    key(Key::Character, KeyModifier::Control | KeyModifier::Shift, "K");
    settle();
    EXPECT_TRUE(page()->isVisible());

    // Another command's chord is refused and explained under the row.
    clickWidget(captureControlOf("Keyboard Shortcuts"));
    key(Key::Character, KeyModifier::Control, ",");
    settle();
    EXPECT_TRUE(shows("Ctrl+, is already bound to \u201CSettings...\u201D. Choose another or clear that binding first."));
    EXPECT_EQ(formatShortcutText(window->keyMapManager().shortcutFor("help.keyboardShortcuts")), "Ctrl+Shift+k");
    clickWidget(captureControlOf("Keyboard Shortcuts"));
    EXPECT_FALSE(shows("is already bound")) << "recording again drops the message";
    key(Key::Escape);
    settle();
    EXPECT_FALSE(page()->keyBindingsSection().recordingCommandId().size()) << "Escape cancels";
    EXPECT_TRUE(page()->isVisible()) << "the recording took the Escape";

    // Clear unbinds even a default chord; Reset to defaults brings it back.
    auto clears = [&] { return widgetsOf<glimra::ui::PushButton>(captureControlOf("Settings...")->parent()); };
    ASSERT_EQ(clears().size(), 1u);
    clickWidget(clears().front());
    EXPECT_FALSE(window->keyMapManager().shortcutFor("preferences.settings").isSet());
    EXPECT_TRUE(captureControlOf("Settings...")->keys().empty());
    EXPECT_TRUE(clears().empty()) << "an unbound row has no Clear";
    clickButton("Reset to defaults");
    EXPECT_EQ(formatShortcutText(window->keyMapManager().shortcutFor("preferences.settings")), "Ctrl+,");
    EXPECT_FALSE(window->keyMapManager().shortcutFor("help.keyboardShortcuts").isSet());
    EXPECT_TRUE(settings->keyBindingOverrides().empty());
}

TEST_F(SettingsPageTest, ConfigKeysAreStoredAsGitSpellsThem)
{
    storeGitInUse(vantor::findExecutableOnPath("git"));
    settings->replaceGitConfig({ { "user.name", "Old Name" } });
    openSettings(0);

    saveConfigEntry("User.Name", "New Name");
    ASSERT_TRUE(runUntil([&] {
        const auto config = settings->gitConfig();
        return config.size() > 1 || config.at("user.name") == "New Name";
    }));
    settle();
    EXPECT_EQ(settings->gitConfig(), (std::unordered_map<std::string, std::string> { { "user.name", "New Name" } }));
    EXPECT_EQ(globalConfig("user.name"), "New Name");
    EXPECT_TRUE(shows("New Name")) << "the identity card shows the new name";
    EXPECT_FALSE(shows("Old Name"));

    // The subsection keeps its case, as git keeps it.
    saveConfigEntry("Branch.Main.Remote", "origin");
    ASSERT_TRUE(runUntil([&] { return settings->gitConfig().size() == 2; }));
    EXPECT_EQ(settings->gitConfig().at("branch.Main.remote"), "origin");
    EXPECT_EQ(globalConfig("branch.Main.remote"), "origin");
}

TEST_F(SettingsPageTest, CopyPublicReadsOnlyARegularFileOfAPublicKeysSize)
{
    const fs::path ssh = sandbox.home() / ".ssh";
    const fs::path plain = vantor::testing::makeSshKey(ssh, "id_plain", "").string() + ".pub";
    const fs::path fifo = ssh / "id_fifo.pub";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = ssh / "id_huge.pub";
    std::ofstream(huge) << std::string(publicKeyFileCap + 1, 'x');
    settings->replaceSshKeys({ { std::nullopt, fifo.string(), true, "", "", "" },
        { std::nullopt, huge.string(), true, "", "", "" }, { std::nullopt, plain.string(), true, "", "", "" } });
    app.clipboard()->setText("kept");
    openSettings(0);

    // Something that writes into the FIFO once a reader opens it: a click that read it on the
    // UI thread would wait for it, then copy what it wrote.
    std::thread writer([&] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr); // the reader may be gone: a failed write is fine
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, "ssh-ed25519 AAAA fifo\n", 22);
            ::close(fd);
        }
    });
    clickButton("Copy public", 0);
    EXPECT_EQ(app.clipboard()->text(), "kept") << "the click read the file on the UI thread";
    EXPECT_TRUE(runUntil([&] { settle(); return shows("cannot copy the public key: not a regular file"); }));
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // lets a writer still waiting go
    writer.join();
    ::close(release);

    clickButton("Copy public", 1);
    EXPECT_TRUE(runUntil([&] { settle(); return shows("cannot copy the public key: larger than 64 KiB"); }));
    EXPECT_EQ(app.clipboard()->text(), "kept");

    clickButton("Copy public", 2);
    std::ifstream publicKey(plain);
    const std::string publicText((std::istreambuf_iterator<char>(publicKey)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(runUntil([&] { return app.clipboard()->text() == publicText; }));
}

TEST_F(SettingsPageTest, LeavingThePageEndsARecordingAndANamelessKeyIsRefused)
{
    openSettings(2);
    clickWidget(captureControlOf("Keyboard Shortcuts"));
    ASSERT_EQ(page()->keyBindingsSection().recordingCommandId(), "help.keyboardShortcuts");

    // Left while recording: the next key on the page now shown binds nothing.
    window->showMainPage();
    settle();
    key(Key::Character, KeyModifier::Control | KeyModifier::Shift, "j");
    settle();
    EXPECT_FALSE(window->keyMapManager().shortcutFor("help.keyboardShortcuts").isSet());
    EXPECT_TRUE(settings->keyBindingOverrides().empty());
    openSettings(2);
    EXPECT_FALSE(captureControlOf("Keyboard Shortcuts")->isRecording());

    // Insert, a media key or F13: a key without a name, which the stored form cannot keep.
    clickWidget(captureControlOf("Settings..."));
    key(Key::Character, KeyModifier::Control, "");
    settle();
    EXPECT_TRUE(shows("This key cannot be kept as a shortcut. Choose another."));
    EXPECT_EQ(formatShortcutText(window->keyMapManager().shortcutFor("preferences.settings")), "Ctrl+,");
    EXPECT_TRUE(settings->keyBindingOverrides().empty());
    EXPECT_FALSE(captureControlOf("Settings...")->isRecording());
}
