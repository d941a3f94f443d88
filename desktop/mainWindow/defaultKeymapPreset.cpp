/*
 * Turns the chords that registered commands carry into a key map, reading the registry afresh on
 * each build.
 */
#include "desktop/mainWindow/defaultKeymapPreset.h"

#include "desktop/mainWindow/commandRegistry.h"

namespace vantor::desktop {

DefaultKeymapPreset::DefaultKeymapPreset(const CommandRegistry* registry)
    : m_registry(registry)
{
}

std::vector<std::string> DefaultKeymapPreset::presetNames()
{
    // The same literal stands in hasPreset() and build(); change all three together.
    return { "Default" };
}

bool DefaultKeymapPreset::hasPreset(const std::string& name)
{
    return name == "Default";
}

Keymap DefaultKeymapPreset::build() const
{
    Keymap keymap("Default");
    // A null registry is allowed and yields a map without entries.
    if (!m_registry)
        return keymap;
    for (const Command* command : m_registry->commands()) {
        if (command->defaultShortcut.isSet())
            keymap.setShortcuts(command->id, { command->defaultShortcut });
    }
    return keymap;
}

} // namespace vantor::desktop
