#pragma once

#include "glimra/ui/shortcut.h"

#include <functional>
#include <string>

namespace vantor::desktop {

/**
 * A user-level command: what a menu item, a chord or the key-binding settings
 * name. The id joins an area and an action ("file.openRepository"); the
 * category groups the commands in the settings ("File", "Branch").
 */
struct Command {
    std::string id;
    std::string title;    // "Settings..." (three full stops) where it opens more
    std::string category;
    std::function<void()> handler;     // may be empty: the command can be bound and shown but not run
    std::function<bool()> enabled;     // empty: always enabled
    glimra::ui::Shortcut defaultShortcut; // unset: no chord by default
};

} // namespace vantor::desktop
