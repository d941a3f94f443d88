/*
 * Turns key chords into text for storage, such as "Ctrl+Shift+F5", and back. One table of key
 * names serves both directions, so a named key that was written can be read again. Reading ignores
 * ASCII case and takes several names for a modifier, while writing uses one spelling and one
 * order. Text that cannot be read as a chord gives nullopt as a whole, not a partial result.
 */
#include "desktop/mainWindow/shortcutText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vantor::desktop {

using glimra::ui::Key;
using glimra::ui::KeyModifier;
using glimra::ui::Shortcut;

namespace {

// Indexed by the key's value minus one: Backspace (1) to F12 (25).
constexpr std::array<std::string_view, 25> storedKeyNames = {
    "Backspace", "Tab", "Return", "Escape", "Delete", "Left", "Right", "Up", "Down", "Home", "End", "PageUp",
    "PageDown", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};

// Changes A to Z only and does not depend on the locale; bytes outside ASCII pass through as they
// are.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), lowerAscii);
    return out;
}

std::optional<KeyModifier> parseModifierPieces(std::string_view part)
{
    KeyModifier modifiers = KeyModifier::None;
    // Needed because splitting an empty text gives one empty piece, which parseModifierName would
    // refuse; no modifiers is a valid answer here.
    if (part.empty())
        return modifiers;
    for (std::string_view piece : splitShortcutText(part)) {
        auto modifier = parseModifierName(piece);
        if (!modifier)
            return std::nullopt;
        modifiers = modifiers | *modifier;
    }
    return modifiers;
}

// Key names are tried first, then a piece of exactly one byte is taken as a character. It is
// stored in lower case, so "Ctrl+S" and "Ctrl+s" give the same chord.
std::optional<Shortcut> chordOfKeyPiece(std::string_view piece, KeyModifier modifiers)
{
    if (auto key = parseKeyName(piece))
        return Shortcut { *key, modifiers, {} };
    if (piece.size() == 1)
        return Shortcut { Key::Character, modifiers, std::string(1, lowerAscii(piece.front())) };
    return std::nullopt;
}

} // namespace

// F1 has the value 14 and so stands at index 13. Values outside the table, below 1 or above 25,
// have no name. The view points at static text and stays valid.
std::optional<std::string_view> storageKeyName(Key key)
{
    const auto value = static_cast<std::int32_t>(key);
    if (value < 1 || value > static_cast<std::int32_t>(storedKeyNames.size()))
        return std::nullopt;
    return storedKeyNames[static_cast<std::size_t>(value - 1)];
}

std::optional<Key> parseKeyName(std::string_view name)
{
    const std::string wanted = lowered(name);
    for (std::size_t i = 0; i < storedKeyNames.size(); ++i) {
        if (lowered(storedKeyNames[i]) == wanted)
            return static_cast<Key>(i + 1);
    }
    return std::nullopt;
}

std::optional<KeyModifier> parseModifierName(std::string_view name)
{
    // The names must be in lower case, since the wanted name is lowered before comparing. Aliases
    // are not kept: "Cmd+Shift+K" is written back as "Meta+Shift+k".
    static constexpr std::pair<std::string_view, KeyModifier> names[] = {
        { "shift", KeyModifier::Shift },
        { "ctrl", KeyModifier::Control },
        { "control", KeyModifier::Control },
        { "alt", KeyModifier::Alt },
        { "opt", KeyModifier::Alt },
        { "option", KeyModifier::Alt },
        { "meta", KeyModifier::Meta },
        { "cmd", KeyModifier::Meta },
        { "command", KeyModifier::Meta },
        { "super", KeyModifier::Meta },
        { "win", KeyModifier::Meta },
    };
    const std::string wanted = lowered(name);
    for (const auto& [text, modifier] : names) {
        if (text == wanted)
            return modifier;
    }
    return std::nullopt;
}

// Gives at least one piece, possibly empty, which lets parseShortcutText call back() on the
// result. The pieces are views into the text, so the text must outlive them.
std::vector<std::string_view> splitShortcutText(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
}

// The fixed order of modifiers gives equal chords equal text. Text takes precedence over the key,
// and Control with "+" becomes "Ctrl++", a form parseShortcutText handles by itself.
std::string formatShortcutText(const Shortcut& chord)
{
    std::string prefix;
    if (glimra::ui::hasFlag(chord.modifiers, KeyModifier::Control))
        prefix += "Ctrl+";
    if (glimra::ui::hasFlag(chord.modifiers, KeyModifier::Alt))
        prefix += "Alt+";
    if (glimra::ui::hasFlag(chord.modifiers, KeyModifier::Meta))
        prefix += "Meta+";
    if (glimra::ui::hasFlag(chord.modifiers, KeyModifier::Shift))
        prefix += "Shift+";
    if (!chord.text.empty())
        return prefix + lowered(chord.text);
    if (auto name = storageKeyName(chord.key))
        return prefix + std::string(*name);
    return {}; // a chord we cannot name is stored as unbound, modifiers and all
}

std::optional<Shortcut> parseShortcutText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // "Ctrl++" and "Ctrl+" both mean Control with the "+" key; "+" alone is that key.
    if (text.back() == '+') {
        // Handled before splitting, which would leave an empty key piece. "Ctrl++" loses its last
        // "+" and then the separator, leaving "Ctrl"; "Ctrl+" loses only the first of these; "+"
        // leaves nothing, so no modifiers.
        std::string_view modifierPart = text.substr(0, text.size() - 1);
        if (modifierPart.ends_with('+'))
            modifierPart.remove_suffix(1);
        auto modifiers = parseModifierPieces(modifierPart);
        if (!modifiers)
            return std::nullopt;
        return Shortcut { Key::Character, *modifiers, "+" };
    }
    std::vector<std::string_view> pieces = splitShortcutText(text);
    const std::string_view keyPiece = pieces.back();
    KeyModifier modifiers = KeyModifier::None;
    // Modifiers may come in any order, and a repeated one changes nothing. One unknown name fails
    // the whole text.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        auto modifier = parseModifierName(pieces[i]);
        if (!modifier)
            return std::nullopt;
        modifiers = modifiers | *modifier;
    }
    return chordOfKeyPiece(keyPiece, modifiers);
}

} // namespace vantor::desktop
