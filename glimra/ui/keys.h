#pragma once

// Keyboard and mouse values shared by the platform backends, the window and
// the widgets.

#include "glimra/ui/flags.h"

#include <cstdint>

namespace glimra::ui {

/** A key; keys without a name of their own arrive as Character with their text. */
enum class Key : std::int32_t {
    None = 0,
    Backspace = 1,
    Tab = 2,
    Return = 3,
    Enter = Return,
    Escape = 4,
    Delete = 5,
    Left = 6,
    Right = 7,
    Up = 8,
    Down = 9,
    Home = 10,
    End = 11,
    PageUp = 12,
    PageDown = 13,
    F1 = 14,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12 = 25,
    Shift = 26,
    Control = 27,
    Alt = 28,
    Meta = 29,
    CapsLock = 30,
    NumLock = 31,
    Character = 32,
};

/** Modifier keys held, and the lock keys toggled on, when an input event happened. */
enum class KeyModifier : std::uint32_t {
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Meta = 8,
    CapsLock = 16,
    NumLock = 32,
};
GLIMRA_FLAG_OPERATORS(KeyModifier)

enum class MouseButton : std::int32_t {
    None = 0,
    Left = 1,
    Right = 2,
    Middle = 3,
    Extra1 = 4,
    Extra2 = 5,
};

} // namespace glimra::ui
