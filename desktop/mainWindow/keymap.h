#pragma once

#include "glimra/ui/shortcut.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace vantor::desktop {

/** Command ids and their chords. An id without an entry and one with an empty list both have no chord. */
struct Keymap {
    explicit Keymap(std::string name = {});

    const std::vector<glimra::ui::Shortcut>& shortcutsFor(const std::string& id) const;
    /** The first chord, or an unset Shortcut. */
    glimra::ui::Shortcut primaryShortcut(const std::string& id) const;
    void setShortcuts(const std::string& id, std::vector<glimra::ui::Shortcut> chords);

    /** Ids that share a chord: one sorted group per stored chord text held by two or more ids, by text. */
    std::vector<std::vector<std::string>> conflicts() const;

    std::string name;
    std::unordered_map<std::string, std::vector<glimra::ui::Shortcut>> bindings;
};

} // namespace vantor::desktop
