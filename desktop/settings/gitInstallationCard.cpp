// The git installation card: the stored installations with the one in use
// (whether each is still there is asked on a worker), switching between them,
// revealing one, and picking any git executable, which is checked with
// "--version" before it can be used.

#include "desktop/settings/gitEnvSettingsSection.h"

#include "foundation/ui/fileDialogs.h"
#include "foundation/platformShell.h"
#include "foundation/settingsStore.h"
#include "common/ifAlive.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/settings/gitEnvironmentTasks.h"
#include "glimra/ui/button.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/textField.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Both ways of changing the git in use, useStoredInstallation and useCustomGit, save under this
// one name.
const std::string installationChoice = "The git installation to use";
const std::string installationsName = "The git installations";

// How one row describes its installation: `text` is the wording of the state pill, and `dotEntry`
// is an index into the Palette for the row's dot. The texts are string literals, so the pointer
// stays valid however long the state is kept.
struct InstallationState {
    const char* text;
    std::size_t dotEntry;
};

/** `exists`: whether the executable is there, as a worker answered; nothing until it has. */
InstallationState installationState(const vantor::GitInstallation& installation, std::optional<bool> exists)
{
    // The order of the tests decides what wins. Without an answer from the worker nothing is
    // claimed about the file, and a missing file outranks "in use": a primary installation whose
    // executable is gone reads "missing", although its highlight still follows is_primary.
    if (!exists)
        return { "checking\u2026", 13 };
    if (!*exists)
        return { "missing", 17 };
    return installation.is_primary ? InstallationState { "in use", 15 } : InstallationState { "available", 18 };
}

} // namespace

// Builds the card afresh from the store and from the section's members, so state that must survive
// a rebuild, such as the picked path and its check, lives in the section and not in widgets. The
// picker row is added even when the stored list cannot be read, so a git can still be chosen.
SettingsItem GitEnvSettingsSection::buildGitInstallationCard(const Palette& p)
{
    const auto read = readSettings(installationsName, [this] { return m_store->gitInstallations(); });
    // A failed read becomes an empty list: the loop below adds nothing, and the not-read row
    // stands in its place.
    const std::vector<vantor::GitInstallation> installations = read.value_or(std::vector<vantor::GitInstallation> {});
    std::vector<SettingsItem> rows;
    if (!read)
        rows.push_back(buildNotReadRow(installationsName, read.error()));
    for (const vantor::GitInstallation& installation : installations) {
        // The file system is not asked here, because a hung mount would stall the interface.
        // m_fileChecks gives what is known now, and a row without an answer shows "checking…" in
        // this build.
        const InstallationState state = installationState(installation, m_fileChecks.exists(installation.path));
        ItemRowSpec spec;
        spec.dotColor = p[state.dotEntry];
        spec.title = "git";
        // An installation stored without a version gets no version pill, which would otherwise
        // read just "v".
        if (!installation.version.empty())
            spec.titleBadges.push_back(makeTagPill(p[5], p[12], "v" + installation.version));
        spec.titleBadges.push_back(makeStatePill(p, state.text, installation.is_primary));
        spec.subtitle = installation.path;
        spec.highlighted = installation.is_primary;
        if (installation.is_primary) {
            auto reveal = makeButton("Reveal in " + std::string(vantor::fileManagerName()), GhostButton, 0);
            // The path is captured by value: the list it comes from is local to this build and
            // gone by the time of a click.
            reveal->clicked.connect([path = installation.path](ButtonClickEvent&) {
                vantor::revealInFileManager(std::filesystem::path(path));
            });
            spec.trailing.push_back(std::move(reveal));
        } else {
            auto use = makeButton("Use this one", SecondaryButton, 0);
            use->clicked.connect([this, id = installation.id](ButtonClickEvent&) { useStoredInstallation(id); });
            spec.trailing.push_back(std::move(use));
        }
        rows.emplace_back(makeItemRow(std::move(spec), p), 64);
    }
    rows.push_back(buildGitPickerRow(p));
    // The count is left out after a failed read, since "0 found" would be a false statement. With
    // two installations the text begins "2 found — ".
    const std::string found = read ? std::to_string(installations.size()) + " found \u2014 " : std::string();
    return buildCard("GIT INSTALLATION", found + "pick the binary Vantor calls", "$ which -a git", std::move(rows), p);
}

// Shows at most one result beside the path field: the running check, the refusal or the version
// found. All of it is read from members that probeCustomGit resets and onCustomGitProbed fills.
SettingsItem GitEnvSettingsSection::buildGitPickerRow(const Palette& p)
{
    auto texts = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 2, JustifyContent::Center);
    texts->addWidget(makeStyledLabel("Custom git path", p[11], uiFont(500, 12.5f)), fixedBasisItem(18));
    texts->addWidget(
        makeStyledLabel("Point Vantor at a specific binary, e.g. one installed via asdf or mise.", p[13],
            uiFont(400, 11.5f)),
        fixedBasisItem(16));

    // In a narrow card the texts and the field share the narrowing (the description ends in "…"),
    // so that the buttons beside them show whole.
    auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 16);
    row->addWidget(widgetWithLayout(std::move(texts)),
        { .grow = 0, .shrink = 1, .basis = 380, .alignSelf = AlignSelf::Stretch });
    auto field = std::make_unique<TextField>(m_customGitPath, makeTextFieldStyle(), 1024);
    field->setPreferredSize({ 0, 26 });
    field->setReadOnly(true); // the path comes from "Browse…"; typing here would be read by nothing
    row->addWidget(std::move(field), { .grow = 1, .shrink = 1, .basis = 160 });

    if (m_checkingCustomGit)
        row->addWidget(makeStyledLabel("Checking\u2026", p[13], uiFont(400, 11)), fixedItem());
    else if (m_customGitInvalid && !m_customGitPath.empty())
        row->addWidget(makeStyledLabel("Not a valid git executable", p[17], uiFont(400, 11)), fixedItem());
    else if (!m_customGitVersion.empty())
        row->addWidget(makeTagPill(p[5], p[12], "v" + m_customGitVersion), fixedItem());

    auto browse = makeButton("Browse\u2026", SecondaryButton, 0);
    // The width is measured before the move, which leaves `browse` empty. As a fixed basis it
    // keeps the button whole while the texts and the field shrink.
    const int browseWidth = browse->preferredSize().width;
    browse->clicked.connect([this](ButtonClickEvent&) { browseForGit(); });
    row->addWidget(std::move(browse), fixedBasisItem(browseWidth));
    // A version is present only after a successful check, so the button appears under the same
    // condition that useCustomGit tests again.
    if (!m_customGitVersion.empty()) {
        auto use = makeButton("Use this one", PrimaryButton, 0);
        const int useWidth = use->preferredSize().width;
        use->clicked.connect([this](ButtonClickEvent&) { useCustomGit(); });
        row->addWidget(std::move(use), fixedBasisItem(useWidth));
    }
    return { widgetWithLayout(std::move(row)), 44 };
}

// Makes one stored installation primary by rewriting the flag of each entry, so the former one
// loses it in the same write. With ids 1, 2 and 3 and a call for 2, the flags become false, true,
// false.
void GitEnvSettingsSection::useStoredInstallation(std::optional<int> id)
{
    const bool saved = save(installationChoice, [&] {
        // The list is read again inside the save and not taken from the card, whose copy dates
        // from its last build.
        auto installations = m_store->gitInstallations();
        for (auto& installation : installations)
            installation.is_primary = installation.id == id;
        m_store->replaceGitInstallations(installations);
    });
    if (saved)
        notifyChanged();
}

void GitEnvSettingsSection::browseForGit()
{
    vantor::FileDialogOptions options;
    options.title = "Select git binary";
    const auto chosen = vantor::openFileDialog(host ? host->window() : nullptr, options);
    // No choice leaves the earlier pick and the result of its check untouched.
    if (chosen.empty())
        return;
    probeCustomGit(chosen.front().string());
    // This follows probeCustomGit, which has set the checking state by now, so the rebuilt row
    // shows "Checking…".
    notifyChanged();
}

// Starts the check of a picked file. The earlier result is cleared first, so the version of one
// file cannot be shown or used with the path of another.
void GitEnvSettingsSection::probeCustomGit(std::string path)
{
    m_customGitPath = path;
    m_checkingCustomGit = true;
    m_customGitVersion.clear();
    m_customGitInvalid = false;
    // The probe runs on the worker, but its handler is bound to the UI executor, where the members
    // may be changed without a lock. ifAlive drops the answer if the section has gone, and the
    // captured path tells the handler which file was checked.
    boost::asio::co_spawn(m_workerExecutor, probeGitVersion(std::filesystem::path(path)),
        boost::asio::bind_executor(m_uiExecutor,
            vantor::ifAlive(m_alive, [this, path](std::exception_ptr error, std::string version) {
                onCustomGitProbed(error, std::move(version), path);
            })));
}

void GitEnvSettingsSection::onCustomGitProbed(std::exception_ptr error, std::string version, const std::string& path)
{
    // A check of a file picked before the current one answers late: its version is not this file's.
    if (path != m_customGitPath)
        return;
    m_checkingCustomGit = false;
    // An exception and an empty version count alike: probeGitVersion returns an empty text for a
    // file that is not executable, does not start, takes too long or prints no version.
    if (!error && !version.empty()) {
        m_customGitVersion = std::move(version);
        m_customGitInvalid = false;
    } else {
        m_customGitInvalid = true;
    }
    notifyChanged();
}

// Stores the checked git as the primary one. A path already in the list is reused, so choosing the
// same file twice adds no second entry.
void GitEnvSettingsSection::useCustomGit()
{
    if (m_customGitVersion.empty())
        return; // only a checked executable can be used
    const bool saved = save(installationChoice, [&] {
        auto installations = m_store->gitInstallations();
        bool found = false;
        for (auto& installation : installations) {
            // `!found` lets just the first entry with this path become primary, even if the list
            // holds the path twice. Each other entry loses the flag in the same pass.
            installation.is_primary = !found && installation.path == m_customGitPath;
            if (installation.is_primary) {
                // The stored version may date from before an upgrade of the same file, so the one
                // just probed replaces it.
                installation.version = m_customGitVersion;
                found = true;
            }
        }
        // A new path is appended without an id. It can be marked primary at once because the loop
        // has already cleared the flag on the rest.
        if (!found)
            installations.push_back({ std::nullopt, m_customGitPath, m_customGitVersion, true });
        m_store->replaceGitInstallations(installations);
    });
    if (!saved)
        return;
    // The pick is cleared only after a successful save, when the list holds it. After a failed one
    // it stays in the row, with its version and its button, for another try.
    m_customGitPath.clear();
    m_customGitVersion.clear();
    m_customGitInvalid = false;
    notifyChanged();
}

} // namespace vantor::desktop
