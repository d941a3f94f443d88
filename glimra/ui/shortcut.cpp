/*
 * Decides whether a key press is a given chord and writes a chord as text for display. Both
 * operations first turn away an unset shortcut, and both let a non-empty text decide that it is a
 * character chord.
 */
#include "glimra/ui/shortcut.h"

#include <array>
#include <cstdint>

namespace glimra::ui {

namespace {

constexpr std::uint32_t chordModifierBits = 0xF; // Shift, Control, Alt, Meta

// Masking both sides of a comparison drops the lock-key bits, so Ctrl+N still matches with Caps
// Lock on.
std::uint32_t chordBits(KeyModifier modifiers) { return static_cast<std::uint32_t>(modifiers) & chordModifierBits; }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Compares byte by byte and folds A to Z alone, so other characters, such as accented letters,
// must match exactly.
bool equalIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

const char* keyName(Key key)
{
    static constexpr std::array<const char*, 14> named = { "Backspace", "Tab", "Enter", "Esc", "Delete", "Left",
        "Right", "Up", "Down", "Home", "End", "Page Up", "Page Down" };
    static constexpr std::array<const char*, 12> functionKeys = { "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
        "F9", "F10", "F11", "F12" };
    // The table follows the numeric values of Key from 1 on: value 3 reads named[2], "Enter".
    // Reordering the enum would shift the names, and F1 to F12 must stay consecutive for the same
    // reason.
    const int value = static_cast<int>(key);
    if (value >= 1 && value <= 13)
        return named[value - 1];
    if (value >= static_cast<int>(Key::F1) && value <= static_cast<int>(Key::F12))
        return functionKeys[value - static_cast<int>(Key::F1)];
    return ""; // modifier and lock keys, a character key without text
}

} // namespace

bool Shortcut::matches(Key pressedKey, KeyModifier pressedModifiers, const std::string& pressedText) const
{
    if (!isSet())
        return false;
    // Equality, not inclusion: pressing Ctrl+Shift+N does not trigger Ctrl+N.
    if (chordBits(pressedModifiers) != chordBits(modifiers))
        return false;
    if (text.empty())
        return pressedKey == key;
    return pressedKey == Key::Character && equalIgnoringAsciiCase(text, pressedText);
}

std::string Shortcut::toString() const
{
    if (!isSet())
        return {};
    std::string out;
    if (hasFlag(modifiers, KeyModifier::Control))
        out += "Ctrl+";
    if (hasFlag(modifiers, KeyModifier::Alt))
        out += "Alt+";
    if (hasFlag(modifiers, KeyModifier::Shift))
        out += "Shift+";
    if (hasFlag(modifiers, KeyModifier::Meta))
        out += "Meta+";
    // size() counts bytes, so a character of several bytes is appended unchanged. Control, Shift
    // and "n" give "Ctrl+Shift+N".
    if (text.size() == 1)
        out += asciiUpper(text[0]);
    else if (!text.empty())
        out += text;
    else
        out += keyName(key);
    return out;
}

} // namespace glimra::ui
