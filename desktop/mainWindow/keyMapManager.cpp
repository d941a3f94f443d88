/*
 * Finds the command for a key press in a key map made of default chords with the user's overrides
 * laid over them. Every edit passes through edit(): apply() changes m_overrides, then commitEdit()
 * saves, rebuilds m_effective and emits the signal. m_loadFailure steers this: while it is set,
 * edits are also queued in m_editsWhileUnread and nothing is written, until a later read works and
 * the queue is replayed on what it brought.
 */
#include "desktop/mainWindow/keyMapManager.h"

#include "foundation/settingsStore.h"
#include "desktop/mainWindow/commandRegistry.h"
#include "desktop/mainWindow/shortcutText.h"
#include "desktop/kit/settingsWrite.h"
#include "glimra/common/logging.h"

#include <cstdint>
#include <utility>

namespace vantor::desktop {

KeyMapManager::KeyMapManager(const CommandRegistry* registry, vantor::SettingsStore* store)
    : m_registry(registry)
    , m_store(store)
    , m_preset(registry)
{
    load();
}

void KeyMapManager::load()
{
    if (m_store) {
        // Both values come from one guarded read, so a failure in either leaves the name and the
        // overrides as they were.
        const auto stored = readSettings("The key bindings", [this] {
            return std::pair { m_store->keymapPreset(), m_store->keyBindingOverrides() };
        });
        if (stored) {
            m_loadFailure.reset();
            m_presetName = stored->first;
            m_overrides.clear();
            for (const KeyBindingRecord& record : stored->second) {
                // An empty text becomes an entry with an empty list, which takes the default chord
                // away; a command without a row keeps it.
                if (record.shortcut.empty()) {
                    m_overrides[record.command_id] = {};
                    continue;
                }
                // A row we cannot read keeps the default chord; the next save drops it.
                if (auto chord = parseShortcutText(record.shortcut))
                    m_overrides[record.command_id] = { std::move(*chord) };
            }
        } else {
            m_loadFailure = stored.error();
        }
    }
    // Runs without a store and after a failed read too, so that there are chords to dispatch in
    // each case.
    rebuildEffectiveBindings();
}

void KeyMapManager::save()
{
    if (!m_store)
        return;
    std::vector<KeyBindingRecord> records;
    records.reserve(m_overrides.size());
    for (const auto& [id, chords] : m_overrides)
        records.push_back({ id, chords.empty() ? std::string() : formatShortcutText(chords.front()) });
    // The whole set is replaced, so an override that has left m_overrides leaves the store as
    // well.
    m_store->replaceKeyBindingOverrides(records);
    m_store->setKeymapPreset(m_presetName);
}

void KeyMapManager::rebuildEffectiveBindings()
{
    // "Default" is the only preset, whatever name is stored.
    m_effective = m_preset.build();
    // An override takes the place of all default chords of its command; it does not add to them.
    for (const auto& [id, chords] : m_overrides)
        m_effective.setShortcuts(id, chords);
}

glimra::ui::Shortcut KeyMapManager::shortcutFor(const std::string& id) const
{
    return m_effective.primaryShortcut(id);
}

bool KeyMapManager::dispatchKey(glimra::ui::Key key, glimra::ui::KeyModifier modifiers, const std::string& text)
{
    if (!m_registry)
        return false;
    // Copied: a command may edit the key map while it runs.
    const auto bindings = m_effective.bindings;
    for (const auto& [id, chords] : bindings) {
        if (m_menuHandledCommands.contains(id))
            continue;
        for (const auto& chord : chords) {
            // A match whose invoke() returns false does not end the search, so another command
            // with the same chord can still take the key.
            if (chord.matches(key, modifiers, text) && m_registry->invoke(id))
                return true;
        }
    }
    return false;
}

void KeyMapManager::setMenuHandledCommands(std::unordered_set<std::string> ids)
{
    m_menuHandledCommands = std::move(ids);
}

void KeyMapManager::setBinding(const std::string& id, const glimra::ui::Shortcut& chord)
{
    edit({ std::nullopt, id, { chord } });
}

void KeyMapManager::clearBinding(const std::string& id)
{
    // Stored as an override with no chord, so the default chord does not come back.
    edit({ std::nullopt, id, {} });
}

void KeyMapManager::resetToPreset(const std::string& name)
{
    edit({ name, {}, {} });
}

void KeyMapManager::edit(Edit edit)
{
    if (m_loadFailure)
        loadUnderEditsWhileUnread();
    // Asked again because the read just above may have cleared the failure. If not, the edit is
    // queued for later and also applied now, so it works at once.
    if (m_loadFailure)
        m_editsWhileUnread.push_back(edit);
    apply(edit);
    commitEdit();
}

void KeyMapManager::loadAgainIfUnread()
{
    if (!m_loadFailure)
        return;
    // Noted first, since the next call empties the queue when the read works.
    const bool edited = !m_editsWhileUnread.empty();
    loadUnderEditsWhileUnread();
    if (m_loadFailure)
        return;
    if (edited) {
        commitEdit(); // saves them, rebuilds and tells
        return;
    }
    changed.emit();
}

void KeyMapManager::loadUnderEditsWhileUnread()
{
    load();
    if (m_loadFailure)
        return;
    // load() has just replaced m_overrides with the stored ones, so the queued edits are laid on
    // again. The callers rebuild or save afterwards.
    for (const Edit& earlier : std::exchange(m_editsWhileUnread, {}))
        apply(earlier);
}

void KeyMapManager::apply(const Edit& edit)
{
    if (edit.preset) {
        m_presetName = *edit.preset;
        m_overrides.clear();
    } else {
        m_overrides[edit.id] = edit.chords;
    }
}

void KeyMapManager::commitEdit()
{
    if (m_loadFailure) {
        // Saving would replace the stored overrides with this one edit.
        glimra::logWarning() << "key bindings not saved: the stored ones could not be read";
        if (onSaveFailed)
            onSaveFailed(*m_loadFailure);
    } else {
        try {
            // The count tells a save that was written from one that was kept for later: 4 before
            // and 6 after means onSavedLater is called, once.
            const std::uint64_t keptBefore = vantor::SettingsStore::changesKeptOnThisThread();
            save();
            if (vantor::SettingsStore::changesKeptOnThisThread() != keptBefore && onSavedLater)
                onSavedLater();
        } catch (const std::exception& error) {
            glimra::logWarning() << "key bindings not saved: " << error.what();
            if (onSaveFailed)
                onSaveFailed(settingsFailureReason(error));
        }
    }
    // Reached after a failed save as well, so the edit holds for this session and listeners show
    // it.
    rebuildEffectiveBindings();
    changed.emit();
}

} // namespace vantor::desktop
