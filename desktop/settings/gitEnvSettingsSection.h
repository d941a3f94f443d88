#pragma once

// The first section of the settings page: what the settings database holds
// about the machine's git tooling (installations, author identity, SSH keys,
// global git configuration), with the few ways to change it. The section keeps
// no widgets: each build makes a summary and four cards from the store and
// from the section's own transient state (the picked git, the new-entry
// editor, the last failures, whether the files it names exist), and every
// change ends with onChanged, after which the page rebuilds. Programs run on the worker executor; their
// completions come back on the UI executor and are dropped once the section
// is gone. A failed write or key load is told on its card, never only logged.
//
// UI thread only.

#include "desktop/settings/fileExistenceChecks.h"
#include "desktop/settings/settingsCards.h"

#include <boost/asio/any_io_executor.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace glimra::ui {
class TextField;
class Widget;
}

namespace boost::asio {
class cancellation_signal;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

struct Palette;
struct ProgramOutcome;
enum class KeyProtection;

class GitEnvSettingsSection {
public:
    /** `store` is not owned and must outlive the section. */
    GitEnvSettingsSection(vantor::SettingsStore* store, boost::asio::any_io_executor workerExecutor,
        boost::asio::any_io_executor uiExecutor, const std::filesystem::path& assetsDir);
    ~GitEnvSettingsSection();
    GitEnvSettingsSection(const GitEnvSettingsSection&) = delete;
    GitEnvSettingsSection& operator=(const GitEnvSettingsSection&) = delete;

    void setOnChanged(std::function<void()> callback);

    /** The summary and the four cards, each followed by a gap of 16. */
    void build(const AddSettingsItem& addItem, const AddSettingsSpacing& addSpacing, const Palette& palette);

    /** The settings page; its window owns the file and passphrase dialogs. */
    glimra::ui::Widget* host = nullptr;

    /**
     * Asks for the passphrase of a private key; no value when the user
     * cancels. Unset, the section shows its passphrase dialog.
     */
    std::function<std::optional<std::string>(const std::filesystem::path& privateKey)> askPassphrase;

    // The cards' actions, as their buttons run them.
    /** Makes the stored installation with that id the one in use. */
    void useStoredInstallation(std::optional<int> id);
    /** Remembers a picked git executable and starts checking it with "--version". */
    void probeCustomGit(std::string path);
    /** Makes the checked executable the installation in use. */
    void useCustomGit();
    /**
     * git config --global key value first; the table only when git succeeded.
     * One write at a time: while one runs, the editor's "Cancel" ends its git
     * (the whole process group) and the card says the write was cancelled.
     */
    void setGlobalConfigEntry(std::string key, std::string value);
    /** The editor's "Cancel": stops a running write, and closes the editor. */
    void cancelGlobalConfigEntry();
    /** Loads the private key of that (public) key file into ssh-agent, asking its passphrase when it has one. */
    void addKeyToAgent(const std::filesystem::path& keyPath);
    /** Puts the text of that public key file on the clipboard once a worker has read it. */
    void copyPublicKey(const std::filesystem::path& keyPath);

    // What the cards show besides the store (for tests).
    const std::string& customGitPath() const { return m_customGitPath; }
    const std::string& customGitVersion() const { return m_customGitVersion; }
    bool isCheckingCustomGit() const { return m_checkingCustomGit; }
    bool isCustomGitInvalid() const { return m_customGitInvalid; }
    const std::string& configError() const { return m_configError; }
    /** The last failed load of each key, by its stored path. */
    const std::map<std::string, std::string>& sshKeyErrors() const { return m_sshKeyErrors; }
    /** Whether the cards still wait to learn whether a file they show exists. */
    bool isCheckingFiles() const { return m_fileChecks.isAsking(); }

private:
    SettingsItem buildSummary(const Palette& palette);
    SettingsItem buildGitInstallationCard(const Palette& palette);
    SettingsItem buildIdentityCard(const Palette& palette);
    SettingsItem buildSshKeysCard(const Palette& palette);
    SettingsItem buildGlobalGitConfigCard(const Palette& palette);
    SettingsItem buildGitPickerRow(const Palette& palette);
    SettingsItem buildConfigEditorRow(const Palette& palette);

    void browseForGit();
    void onCustomGitProbed(std::exception_ptr error, std::string version, const std::string& path);
    void onGlobalConfigEntrySet(std::exception_ptr error, ProgramOutcome outcome, std::string key, std::string value);
    void onKeyProtectionKnown(std::exception_ptr error, KeyProtection protection, std::filesystem::path keyPath);
    void startSshAdd(std::filesystem::path keyPath, std::optional<std::string> passphrase);
    void onSshAddFinished(std::exception_ptr error, ProgramOutcome outcome, std::filesystem::path keyPath);
    void onPublicKeyRead(std::exception_ptr error, std::expected<std::string, std::string> text,
        std::filesystem::path keyPath);
    std::optional<std::string> askForPassphrase(const std::filesystem::path& privateKey);
    void notifyChanged();
    /**
     * Runs a settings write; one that fails is told in a toast and the page
     * is not built again (its reads would meet the same failure).
     */
    bool save(const std::string& what, const std::function<void()>& write);

    vantor::SettingsStore* m_store;
    boost::asio::any_io_executor m_workerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    std::filesystem::path m_assetsDir;
    std::function<void()> m_onChanged;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Whether the installed gits and the key files exist: the cards never ask the file system themselves.
    FileExistenceChecks m_fileChecks;

    // The new-entry editor of the configuration card; its texts survive rebuilds.
    bool m_addingConfigEntry = false;
    glimra::ui::TextField* m_newConfigKeyField = nullptr;
    std::string m_draftConfigKey;
    std::string m_draftConfigValue;
    std::string m_configError;
    // The running git config write: its signal ends git; its key, for what the card says.
    std::shared_ptr<boost::asio::cancellation_signal> m_configWrite;
    std::string m_configWriteKey;
    bool m_configWriteCancelled = false;

    // The picked git executable and its check.
    std::string m_customGitPath;
    std::string m_customGitVersion;
    bool m_checkingCustomGit = false;
    bool m_customGitInvalid = false;

    std::map<std::string, std::string> m_sshKeyErrors;
    std::map<std::string, std::string> m_publicKeyErrors; // why the last copy of a key failed, by its stored path
};

} // namespace vantor::desktop
