#pragma once

// The stored text form of a key chord: "Ctrl+Shift+o", "F2", "Ctrl+,".
//
// It differs from the display text (Shortcut::toString) on purpose: modifiers
// are written Ctrl, Alt, Meta, Shift in this order, a character is lower-cased
// and the named keys keep their plain names ("Return", "PageDown"). Reading
// accepts any case and the usual modifier spellings ("control", "cmd", "opt").

#include "glimra/ui/keys.h"
#include "glimra/ui/shortcut.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/** The stored text; empty for an unset chord and for a key that has no stored name. */
std::string formatShortcutText(const glimra::ui::Shortcut& chord);

/** The chord of a stored text; no value for an empty text, an unknown piece or a key of several bytes. */
std::optional<glimra::ui::Shortcut> parseShortcutText(std::string_view text);

/** The pieces between "+" signs, empty pieces included. */
std::vector<std::string_view> splitShortcutText(std::string_view text);

/** "shift", "ctrl"/"control", "alt"/"opt"/"option", "meta"/"cmd"/"command"/"super"/"win", any case. */
std::optional<glimra::ui::KeyModifier> parseModifierName(std::string_view name);

/** One of the stored key names ("Backspace" … "F12"), any case. */
std::optional<glimra::ui::Key> parseKeyName(std::string_view name);

/** The stored name of a named key (Backspace to F12); none for the others. */
std::optional<std::string_view> storageKeyName(glimra::ui::Key key);

} // namespace vantor::desktop
