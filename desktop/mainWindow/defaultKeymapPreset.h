#pragma once

#include "desktop/mainWindow/keymap.h"

#include <string>
#include <vector>

namespace vantor::desktop {

class CommandRegistry;

/** The built-in key map "Default": every command's default chord. */
class DefaultKeymapPreset {
public:
    explicit DefaultKeymapPreset(const CommandRegistry* registry);

    static std::vector<std::string> presetNames();
    static bool hasPreset(const std::string& name);

    /** Read from the registry at every call; commands without a default chord get no entry. */
    Keymap build() const;

private:
    const CommandRegistry* m_registry;
};

} // namespace vantor::desktop
