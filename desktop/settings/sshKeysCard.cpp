// The SSH keys card: the stored public keys with whether each file is there
// (asked on a worker) and whether it was loaded into ssh-agent, copying a public key, and loading
// a key with ssh-add, which asks a key's passphrase through our own dialog.

#include "desktop/settings/gitEnvSettingsSection.h"

#include "foundation/settingsStore.h"
#include "common/ifAlive.h"
#include "common/textHelpers.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/settings/gitEnvironmentTasks.h"
#include "desktop/settings/passphraseDialog.h"
#include "glimra/common/logging.h"
#include "glimra/ui/application.h"
#include "glimra/ui/button.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/window.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>

#include <sstream>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Splits at any run of whitespace, so repeated or trailing blanks give no empty words and an empty
// text gives no pills.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}

/** The text after the last '/' or '\\'; the whole path without either. */
std::string keyFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Builds one row per stored key from three sources: the store's record, the file check, and the
// two error maps that earlier button presses filled. The maps are keyed by the stored path text,
// so the handlers further down must write them under that same path.
SettingsItem GitEnvSettingsSection::buildSshKeysCard(const Palette& p)
{
    const std::string keysName = "The SSH keys";
    const auto read = readSettings(keysName, [this] { return m_store->sshKeys(); });
    // A failed read goes on with an empty list: the card then holds just the error row.
    const std::vector<vantor::SshKey> keys = read.value_or(std::vector<vantor::SshKey> {});
    std::vector<SettingsItem> rows;
    if (!read)
        rows.push_back(buildNotReadRow(keysName, read.error()));
    int loaded = 0;
    for (const vantor::SshKey& key : keys) {
        // Counts the stored flag, whether or not the key's file is there.
        loaded += key.loaded_in_agent ? 1 : 0;
        const std::filesystem::path path(key.path);
        // Answered by a worker: until then the button does nothing, as for a missing file.
        const std::optional<bool> known = m_fileChecks.exists(key.path);
        // A check that has not answered counts as missing here, which leaves the button
        // unconnected; the subtitle below still tells the two cases apart.
        const bool exists = known.value_or(false);
        ItemRowSpec spec;
        spec.title = keyFileName(key.path);
        if (!known) {
            spec.dotColor = p[13];
            spec.subtitle = "checking the file\u2026";
        } else if (!exists) {
            spec.dotColor = p[17];
            spec.subtitle = "file missing";
        } else if (key.loaded_in_agent) {
            spec.dotColor = p[18];
            spec.subtitle = "loaded in ssh-agent";
        } else {
            spec.dotColor = p[19];
            spec.subtitle = "not loaded in agent";
        }
        // A recorded failure replaces the state subtitle but keeps the dot's colour, so the file's
        // state stays visible beside the error.
        if (auto failure = m_sshKeyErrors.find(key.path); failure != m_sshKeyErrors.end()) {
            spec.subtitle = "ssh-add failed: " + failure->second;
            spec.subtitleColor = p[17];
        }
        // Tested after the ssh-add failure, so where both are recorded the copy failure is the one
        // shown.
        if (auto failure = m_publicKeyErrors.find(key.path); failure != m_publicKeyErrors.end()) {
            spec.subtitle = "cannot copy the public key: " + failure->second;
            spec.subtitleColor = p[17];
        }
        if (!key.key_type.empty())
            spec.titleBadges.push_back(makeTagPill(p[5], p[12], key.key_type));
        if (!key.fingerprint.empty())
            spec.titleBadges.push_back(makeTagPill(p[5], p[12], key.fingerprint));
        for (const std::string& host : words(key.hosts))
            spec.titleBadges.push_back(makeSmallPill(p[5], p[13], host));

        // The stored flag picks the caption and the file check decides whether a click does
        // anything, so a loaded key with a missing file shows an idle "Copy public".
        auto button = key.loaded_in_agent ? makeButton("Copy public", GhostButton, 0)
                                          : makeButton("Add to agent", SecondaryButton, 0);
        // The handlers hold their own copy of the path, since the key belongs to a list that ends
        // with this method.
        if (exists && key.loaded_in_agent)
            button->clicked.connect([this, path](ButtonClickEvent&) { copyPublicKey(path); });
        else if (exists)
            button->clicked.connect([this, path](ButtonClickEvent&) { addKeyToAgent(path); });
        spec.trailing.push_back(std::move(button));
        rows.emplace_back(makeItemRow(std::move(spec), p), 64);
    }
    // The summary reads like "3 keys · 1 in agent"; it stays empty after a failed read, so that
    // the card does not claim there are no keys.
    return buildCard("SSH KEYS", "discovered in ~/.ssh",
        read ? countedNoun(keys.size(), "key", "keys") + " \u00B7 " + std::to_string(loaded) + " in agent" : std::string(),
        std::move(rows), p);
}

// Starts the chain that loads a key: the worker finds out how the private key is protected,
// onKeyProtectionKnown asks for a passphrase if needed, startSshAdd runs the program, and
// onSshAddFinished records the result. The stored path travels through all steps, because the
// error map and its rows are keyed by it; the private path is derived anew where it is needed.
void GitEnvSettingsSection::addKeyToAgent(const std::filesystem::path& keyPath)
{
    const std::filesystem::path privateKey = privateKeyPath(keyPath);
    glimra::logInfo() << "GitEnvSettingsSection: ssh-add " << privateKey;
    // The coroutine runs on the worker, but its completion is bound to the UI executor, where the
    // section's members and the dialog may be used. m_alive ties the completion to the section's
    // life, as it captures a bare `this`.
    boost::asio::co_spawn(m_workerExecutor, sshKeyProtection(privateKey),
        boost::asio::bind_executor(m_uiExecutor,
            vantor::ifAlive(m_alive, [this, keyPath](std::exception_ptr error, KeyProtection protection) {
                onKeyProtectionKnown(error, protection, keyPath);
            })));
}

void GitEnvSettingsSection::copyPublicKey(const std::filesystem::path& keyPath)
{
    // A FIFO or a file on a hung mount must not freeze the window: the worker reads it.
    boost::asio::co_spawn(m_workerExecutor, readPublicKey(keyPath),
        boost::asio::bind_executor(m_uiExecutor,
            vantor::ifAlive(m_alive, [this, keyPath](std::exception_ptr error, std::expected<std::string, std::string> text) {
                onPublicKeyRead(error, std::move(text), keyPath);
            })));
}

// Runs on the UI executor with the worker's answer, and either records why the copy failed or
// fills the clipboard.
void GitEnvSettingsSection::onPublicKeyRead(std::exception_ptr error, std::expected<std::string, std::string> text,
    std::filesystem::path keyPath)
{
    if (error || !text) {
        // The exception is looked at first: with one set, `text` holds no answer from the reader
        // and its error must not be taken.
        const std::string why = error ? std::string("it could not be read") : text.error();
        glimra::logWarning() << "GitEnvSettingsSection: could not read public key " << keyPath << ": " << why;
        m_publicKeyErrors[keyPath.string()] = why;
        notifyChanged();
        return;
    }
    if (auto* app = Application::instance(); app && app->clipboard())
        app->clipboard()->setText(*text);
    // A success redraws the card only if it removed an old error; otherwise nothing shown has
    // changed.
    if (m_publicKeyErrors.erase(keyPath.string()) > 0)
        notifyChanged();
}

void GitEnvSettingsSection::onKeyProtectionKnown(std::exception_ptr error, KeyProtection protection,
    std::filesystem::path keyPath)
{
    const std::filesystem::path privateKey = privateKeyPath(keyPath);
    // A failed protection check is handled like an unprotected key: ssh-add runs without a
    // passphrase, and its own outcome is what the row reports.
    if (error || protection == KeyProtection::none) {
        startSshAdd(keyPath, std::nullopt);
        return;
    }
    // The dialog runs a nested loop: the page, and this section with it, may be gone when it returns.
    std::weak_ptr<bool> alive = m_alive;
    std::optional<std::string> passphrase = askForPassphrase(privateKey);
    // The weak pointer was taken before the dialog opened, and until this test passes no member
    // may be touched. The passphrase and the paths used so far are locals or parameters, so
    // returning here is enough.
    if (alive.expired())
        return;
    // No value means the dialog was cancelled, which is recorded like an ssh-add failure and
    // appears in the row; an empty passphrase is still a value and goes on.
    if (!passphrase) {
        m_sshKeyErrors[keyPath.string()] = "passphrase entry cancelled";
        notifyChanged();
        return;
    }
    startSshAdd(keyPath, std::move(passphrase));
}

std::optional<std::string> GitEnvSettingsSection::askForPassphrase(const std::filesystem::path& privateKey)
{
    // A set askPassphrase stands in for the dialog, so the flow can run without opening a window.
    if (askPassphrase)
        return askPassphrase(privateKey);
    PassphraseDialog dialog(host ? host->window() : nullptr, privateKey.string());
    if (dialog.exec() != 1)
        return std::nullopt;
    return dialog.passphrase();
}

void GitEnvSettingsSection::startSshAdd(std::filesystem::path keyPath, std::optional<std::string> passphrase)
{
    // The passphrase is moved on, not copied, so this method keeps none of it.
    boost::asio::co_spawn(m_workerExecutor, sshAddKey(privateKeyPath(keyPath), std::move(passphrase)),
        boost::asio::bind_executor(m_uiExecutor,
            vantor::ifAlive(m_alive, [this, keyPath](std::exception_ptr error, ProgramOutcome outcome) {
                onSshAddFinished(error, std::move(outcome), keyPath);
            })));
}

void GitEnvSettingsSection::onSshAddFinished(std::exception_ptr error, ProgramOutcome outcome,
    std::filesystem::path keyPath)
{
    const std::filesystem::path privateKey = privateKeyPath(keyPath);
    if (error || !outcome.succeeded()) {
        glimra::logWarning() << "GitEnvSettingsSection: ssh-add for " << privateKey << " failed (exit "
                             << (error ? 0 : outcome.exitCode) << ")";
        // A program that left no message still needs a text, as the row shows whatever is stored
        // here after "ssh-add failed: ".
        m_sshKeyErrors[keyPath.string()] = outcome.message.empty() ? std::string("ssh-add could not be run")
                                                                    : outcome.message;
        notifyChanged();
        return;
    }
    // Cleared before the save, because the key is loaded by now even if recording that fails.
    m_sshKeyErrors.erase(keyPath.string());
    const bool saved = save("That the key is in the SSH agent", [&] {
        // The rows are read again instead of reusing those of the card, since they may have
        // changed while ssh-add ran. The whole list is written back, so every other row must pass
        // through unchanged.
        auto keys = m_store->sshKeys();
        const std::string publicKey = privateKey.string() + ".pub";
        for (auto& key : keys) {
            if (key.path == publicKey)
                key.loaded_in_agent = true;
        }
        m_store->replaceSshKeys(keys);
    });
    if (saved)
        notifyChanged();
}

} // namespace vantor::desktop
