// The global git configuration card: the stored copy of the global
// configuration, the file's opener, and the new-entry editor whose writes go
// to git first and into the table only after git succeeded.

#include "desktop/settings/gitEnvSettingsSection.h"

#include "foundation/applicationPaths.h"
#include "foundation/platformShell.h"
#include "foundation/settingsStore.h"
#include "common/ifAlive.h"
#include "common/textHelpers.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/settings/gitEnvironmentTasks.h"
#include "glimra/common/logging.h"
#include "glimra/ui/button.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/textChangedEvent.h"
#include "glimra/ui/textField.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <utility>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Adds a button that keeps its full width when the row gets narrow. The width has to be read
// before the move, which empties the pointer.
void addSizedButton(FlexLayout& row, std::unique_ptr<PushButton> button)
{
    const int width = button->preferredSize().width;
    row.addWidget(std::move(button), fixedBasisItem(width));
}

} // namespace

// Lays out the buttons, then the editor, the running write and the last error as far as they
// apply, and the stored entries last. The table shows the store's copy of the configuration; the
// file itself is not read here.
SettingsItem GitEnvSettingsSection::buildGlobalGitConfigCard(const Palette& p)
{
    const std::string configName = "The global git config";
    const auto read = readSettings(configName, [this] { return m_store->gitConfig(); });
    const std::unordered_map<std::string, std::string> config = read.value_or(std::unordered_map<std::string, std::string> {});
    std::vector<SettingsItem> rows;

    auto actions = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 6);
    // The empty widget takes the free space and so pushes the buttons to the right edge.
    actions->addWidget(std::make_unique<Widget>(), spacerItem());
    auto open = makeButton("Open ~/.gitconfig", GhostButton, 0);
    open->clicked.connect([](ButtonClickEvent&) {
        const std::filesystem::path home = vantor::homeDirectory();
        // With an empty home directory the joined path would be a relative ".gitconfig", looked up
        // in the working directory, so nothing is opened.
        if (!home.empty())
            vantor::openPath(home / ".gitconfig");
    });
    addSizedButton(*actions, std::move(open));
    // The button is left out while the editor is open, as there is one editor with one pair of
    // drafts.
    if (!m_addingConfigEntry) {
        auto add = makeButton("+ Add entry", SecondaryButton, 0);
        add->clicked.connect([this](ButtonClickEvent&) {
            m_addingConfigEntry = true;
            m_configError.clear();
            notifyChanged();
            // Runs after the rebuild that the change above posted: it focuses the new card's field.
            boost::asio::post(m_uiExecutor, vantor::ifAlive(m_alive, [this] {
                // The pointer is set by buildConfigEditorRow during the rebuild, so it is null
                // here if no editor was built in the meantime.
                if (m_newConfigKeyField)
                    m_newConfigKeyField->setFocus(true);
                // The field belongs to the card, which a later rebuild replaces, so the pointer is
                // given up once it has served.
                m_newConfigKeyField = nullptr;
            }));
        });
        addSizedButton(*actions, std::move(add));
    }
    rows.emplace_back(widgetWithLayout(std::move(actions)), 32);

    if (m_addingConfigEntry)
        rows.push_back(buildConfigEditorRow(p));
    // m_configWrite doubles as the sign that a write runs: it is set when git is started and reset
    // when its outcome arrives.
    if (m_configWrite)
        rows.emplace_back(makeStyledLabel("Saving with git config --global " + m_configWriteKey + "\u2026", p[13], uiFont(500, 11.5f)), 16);
    if (!m_configError.empty())
        rows.emplace_back(makeStyledLabel(m_configError, p[17], uiFont(500, 11.5f)), 16);
    // This return comes after the editor and the status rows, so they show even when the table
    // cannot be read. It also keeps the empty list of a failed read from being shown as "No global
    // git config entries found".
    if (!read) {
        rows.push_back(buildNotReadRow(configName, read.error()));
        return buildCard("GLOBAL GIT CONFIG", "conventions Vantor respects when running commands", "~/.gitconfig",
            std::move(rows), p);
    }

    auto list = std::make_unique<RoundPanel>(p[0], p[9], 8.0f, 1.0f);
    auto lines = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    const FlexItem lineItem { .grow = 0, .shrink = 0, .basis = 32, .alignSelf = AlignSelf::Stretch };
    if (config.empty()) {
        auto line = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 0, JustifyContent::Center);
        line->addWidget(makeStyledLabel("No global git config entries found", p[13], uiFont(400, 11.5f)), fixedItem());
        lines->addWidget(widgetWithLayout(std::move(line)), lineItem);
    }
    // Sorted by key: the table's own order is a hash map's, which moves entries about between builds.
    std::vector<std::pair<std::string, std::string>> entries(config.begin(), config.end());
    std::ranges::sort(entries);
    for (const auto& [key, value] : entries) {
        auto line = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 12);
        line->setPadding(8, 14, 8, 14);
        line->addWidget(makeStyledLabel(key, p[11], monospaceFont(11.5f)), fixedBasisItem(220));
        line->addWidget(makeStyledLabel(value, p[12], uiFont(500, 11.5f)), spacerItem());
        lines->addWidget(widgetWithLayout(std::move(line)), lineItem);
    }
    list->setLayout(std::move(lines));
    // The height is 32 for each line plus 2, with at least one line for the text of the empty
    // table: three entries give 98, none gives 34.
    rows.emplace_back(std::move(list), 32 * std::max<int>(1, int(config.size())) + 2);

    return buildCard("GLOBAL GIT CONFIG", "conventions Vantor respects when running commands",
        "~/.gitconfig \u00B7 " + countedNoun(config.size(), "entry", "entries"), std::move(rows), p);
}

// Builds the key and value fields over the section's drafts, with "Save" and "Cancel". The fields
// start from the drafts, so a rebuild in the middle of typing loses nothing.
SettingsItem GitEnvSettingsSection::buildConfigEditorRow(const Palette& p)
{
    auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    // `draft` is kept by reference in the field's handler, beyond this call, so it must be a
    // member of the section and not a local string.
    auto addField = [&](const char* label, std::string& draft) {
        row->addWidget(makeStyledLabel(label, p[13], uiFont(500, 11)), fixedItem());
        auto field = std::make_unique<TextField>(draft, makeTextFieldStyle(), 1024);
        field->setPreferredSize({ 0, 26 });
        // The draft outlives the card: a refused or failed save keeps what was typed.
        field->textChanged.connect([this, &draft, alive = std::weak_ptr<bool>(m_alive)](TextChangedEvent& event) {
            if (!alive.expired())
                draft = event.newText();
        });
        return row->addWidget(std::move(field), { .grow = 1, .shrink = 1, .basis = 0 });
    };
    m_newConfigKeyField = addField("Key", m_draftConfigKey);
    TextField* valueField = addField("Value", m_draftConfigValue);

    auto save = makeButton("Save", PrimaryButton, 0);
    // The fields are captured as plain pointers. They sit in the same row as the button, so they
    // are replaced together with it.
    save->clicked.connect([this, keyField = m_newConfigKeyField, valueField](ButtonClickEvent&) {
        std::string key = keyField->text();
        // An empty key is ignored without a message. An empty value is let through and reaches git
        // as an empty argument.
        if (key.empty())
            return;
        setGlobalConfigEntry(std::move(key), valueField->text());
    });
    addSizedButton(*row, std::move(save));
    auto cancel = makeButton("Cancel", GhostButton, 0);
    cancel->clicked.connect([this](ButtonClickEvent&) { cancelGlobalConfigEntry(); });
    addSizedButton(*row, std::move(cancel));
    return { widgetWithLayout(std::move(row)), 44 };
}

// Checks the key, finds git and starts the write on the worker. Each refusal leaves its reason in
// m_configError and keeps the drafts; the store is untouched until onGlobalConfigEntrySet learns
// that git succeeded.
void GitEnvSettingsSection::setGlobalConfigEntry(std::string key, std::string value)
{
    if (m_configWrite)
        return; // one write at a time: the card says it runs, and its "Cancel" ends it
    if (!isValidGitConfigKey(key)) {
        m_configError = "\u201C" + key + "\u201D is not a git configuration key: write section.name or section.subsection.name";
        notifyChanged();
        return;
    }
    // "User.Name" is git's user.name: stored as typed it would be a second row beside it.
    key = canonicalGitConfigKey(key);
    const std::filesystem::path git = findGitExecutableDespiteStoreErrors(m_store); // the same ~/.gitconfig either way
    if (git.empty()) {
        m_configError = "git executable not found: choose one in the git installation card";
        notifyChanged();
        return;
    }
    // The signal is shared because two sides need it: the member lets "Cancel" reach the running
    // git, and the copy in the completion handler keeps the signal and its slot alive until the
    // operation ends, even if the section goes first.
    m_configWrite = std::make_shared<boost::asio::cancellation_signal>();
    // The card names the key in its canonical spelling, which can differ from what was typed:
    // "User.Name" is shown as "user.name".
    m_configWriteKey = key;
    // A cancel flag left set would make a failure of this write read as a cancellation.
    m_configWriteCancelled = false;
    m_configError.clear();
    // The coroutine runs on the worker, and its outcome comes back on the UI executor, where
    // members may be touched. The slot is bound around that handler so that co_spawn finds it and
    // passes a cancellation on to gitConfigSet.
    boost::asio::co_spawn(m_workerExecutor, gitConfigSet(git, key, value),
        boost::asio::bind_cancellation_slot(m_configWrite->slot(),
            boost::asio::bind_executor(m_uiExecutor,
                vantor::ifAlive(m_alive, [this, key, value, keep = m_configWrite](std::exception_ptr error, ProgramOutcome outcome) {
                    onGlobalConfigEntrySet(error, std::move(outcome), key, value);
                }))));
    notifyChanged();
}

// Closes the editor at once and, if a write is running, asks for its end without waiting.
// m_configWrite stays set until onGlobalConfigEntrySet runs, so no second write can start in
// between.
void GitEnvSettingsSection::cancelGlobalConfigEntry()
{
    // Once: a second request while git is being ended would cut its termination short.
    if (m_configWrite && !std::exchange(m_configWriteCancelled, true))
        cancelGitProcess(m_configWrite, m_workerExecutor);
    m_addingConfigEntry = false;
    m_draftConfigKey.clear();
    m_draftConfigValue.clear();
    m_configError.clear();
    notifyChanged();
}

// Decides among three endings: cancelled, failed, or written by git. Only the last one changes the
// stored copy, so the table does not show an entry that git refused.
void GitEnvSettingsSection::onGlobalConfigEntrySet(std::exception_ptr error, ProgramOutcome outcome, std::string key,
    std::string value)
{
    // Reset before any of the returns below: otherwise the card would go on saying "Saving" and
    // setGlobalConfigEntry would refuse each later write.
    m_configWrite.reset();
    // A git that had finished when the cancel came wrote the entry: the table follows it below.
    if (std::exchange(m_configWriteCancelled, false) && (error || !outcome.succeeded())) {
        glimra::logInfo() << "GitEnvSettingsSection: git config --global " << key << " cancelled";
        m_configError = "git config --global " + key + " was cancelled";
        notifyChanged();
        return;
    }
    if (error || !outcome.succeeded()) {
        // The log has the key and the exit code but not the value, which may be private.
        glimra::logWarning() << "GitEnvSettingsSection: git config --global " << key << " failed (exit "
                             << (error ? 0 : outcome.exitCode) << ")";
        // The editor stays open with what was typed, so the entry can be corrected and saved again.
        m_configError = "git config --global " + key + " failed: "
            + (outcome.message.empty() ? std::string("git could not be run") : outcome.message);
        notifyChanged();
        return;
    }
    // git has the entry already; only the page's copy of the configuration may be lost.
    const bool saved = save("The page's copy of the git configuration", [&] {
        // The stored configuration is read anew and one key is set in it, so the other entries are
        // written back as they are. The key is canonical, so saving "User.Name" replaces the value
        // of an existing "user.name".
        auto config = m_store->gitConfig();
        config[key] = value;
        m_store->replaceGitConfig(config);
    });
    // Without a saved copy the editor and its drafts stay. Saving again is harmless to git's file,
    // as the same key gets the same value.
    if (!saved)
        return;
    // Only now are the drafts dropped, since git and the table both hold the entry.
    m_addingConfigEntry = false;
    m_draftConfigKey.clear();
    m_draftConfigValue.clear();
    m_configError.clear();
    notifyChanged();
}

} // namespace vantor::desktop
