#include "desktop/mainWindow/keyMapManager.h"

#include "foundation/settingsStore.h"
#include "desktop/mainWindow/commandRegistry.h"
#include "desktop/mainWindow/shortcutText.h"
#include "desktop/kit/settingsWrite.h"
#include "glimra/common/logging.h"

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
        m_presetName = m_store->keymapPreset();
        for (const KeyBindingRecord& record : m_store->keyBindingOverrides()) {
            if (record.shortcut.empty()) {
                m_overrides[record.command_id] = {};
                continue;
            }
            // A row we cannot read keeps the default chord; the next save drops it.
            if (auto chord = parseShortcutText(record.shortcut))
                m_overrides[record.command_id] = { std::move(*chord) };
        }
    }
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
    m_store->replaceKeyBindingOverrides(records);
    m_store->setKeymapPreset(m_presetName);
}

void KeyMapManager::rebuildEffectiveBindings()
{
    // "Default" is the only preset, whatever name is stored.
    m_effective = m_preset.build();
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
    m_overrides[id] = { chord };
    commitEdit();
}

void KeyMapManager::clearBinding(const std::string& id)
{
    m_overrides[id] = {};
    commitEdit();
}

void KeyMapManager::resetToPreset(const std::string& name)
{
    m_presetName = name;
    m_overrides.clear();
    commitEdit();
}

void KeyMapManager::commitEdit()
{
    try {
        save();
    } catch (const std::exception& error) {
        glimra::logWarning() << "key bindings not saved: " << error.what();
        if (onSaveFailed)
            onSaveFailed(settingsFailureReason(error));
    }
    rebuildEffectiveBindings();
    changed.emit();
}

} // namespace vantor::desktop
