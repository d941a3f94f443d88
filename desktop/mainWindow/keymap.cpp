/*
 * Holds the lookup and replacement of the chords of a command id, and finds the chords that
 * several ids share.
 */
#include "desktop/mainWindow/keymap.h"

#include "desktop/mainWindow/shortcutText.h"

#include <algorithm>
#include <map>

namespace vantor::desktop {

Keymap::Keymap(std::string name)
    : name(std::move(name))
{
}

const std::vector<glimra::ui::Shortcut>& Keymap::shortcutsFor(const std::string& id) const
{
    // Static, so that a reference can be returned for an unknown id without adding an entry for
    // it.
    static const std::vector<glimra::ui::Shortcut> none;
    auto it = bindings.find(id);
    return it == bindings.end() ? none : it->second;
}

glimra::ui::Shortcut Keymap::primaryShortcut(const std::string& id) const
{
    const auto& chords = shortcutsFor(id);
    return chords.empty() ? glimra::ui::Shortcut {} : chords.front();
}

void Keymap::setShortcuts(const std::string& id, std::vector<glimra::ui::Shortcut> chords)
{
    bindings[id] = std::move(chords);
}

std::vector<std::vector<std::string>> Keymap::conflicts() const
{
    // Chords compare by their stored text, so "Ctrl+K" and "ctrl+k" are one chord.
    std::map<std::string, std::vector<std::string>> idsByChord;
    for (const auto& [id, chords] : bindings) {
        for (const auto& chord : chords) {
            // A chord with an empty text is left out; otherwise commands with unset chords would
            // seem to share one.
            std::string text = formatShortcutText(chord);
            if (!text.empty())
                idsByChord[text].push_back(id);
        }
    }
    std::vector<std::vector<std::string>> groups;
    for (auto& [text, ids] : idsByChord) {
        if (ids.size() < 2)
            continue;
        // The bindings are unordered, so the ids arrive in no fixed order. Sorting makes the
        // result repeatable: "b" and "a" on one chord give {a, b}.
        std::ranges::sort(ids);
        groups.push_back(std::move(ids));
    }
    return groups;
}

} // namespace vantor::desktop
