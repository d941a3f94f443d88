#pragma once

#include "glimra/ui/keys.h"

#include <string>

namespace glimra::ui {

/**
 * A key chord: a named key, or the character key with its text, plus the
 * modifiers Shift, Control, Alt and Meta (the lock keys never count).
 * A default-built shortcut is unset and matches nothing.
 *
 *     Shortcut { Key::Character, KeyModifier::Control, "n" } // Ctrl+N
 *     Shortcut { Key::F5 }                                   // F5
 */
struct Shortcut {
    Key key = Key::None;
    KeyModifier modifiers = KeyModifier::None;
    std::string text; // the character(s) of a character chord; empty for a named key

    bool isSet() const { return key != Key::None || !text.empty(); }

    /**
     * Whether a key press is this chord: the four modifier bits must agree
     * exactly; a character chord compares texts ASCII-case-insensitively and
     * needs the character key, a named chord compares keys.
     */
    bool matches(Key pressedKey, KeyModifier pressedModifiers, const std::string& pressedText) const;

    /** For display only: "Ctrl+Alt+Shift+Meta+" prefixes, then the letter (upper-cased) or the key's name. */
    std::string toString() const;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

} // namespace glimra::ui
