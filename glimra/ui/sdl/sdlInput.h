#pragma once

// Translation of SDL input into the framework's values. Pure functions and a
// small state machine, so they are tested with hand-made SDL events and no
// display.

#include "glimra/ui/keys.h"

#include <SDL_events.h>
#include <SDL_keyboard.h>

#include <optional>
#include <string>
#include <vector>

namespace glimra::ui::sdl {

/** SDL numbers the middle button 2 and the right one 3; ours are the other way round. */
MouseButton translateMouseButton(Uint8 sdlButton);

/**
 * Shift 1, Control 2, Alt 4 (the left Alt only: the right one is AltGr on the
 * layouts that need it, and AltGr characters are text, not shortcuts), Meta 8
 * from the GUI key, Caps Lock 16 and Num Lock 32 when on.
 */
KeyModifier translateModifiers(Uint16 sdlModifiers);

/** The named key, or Key::Character for a key without a name of its own. */
Key translateKey(SDL_Keycode sym);

/** The wheel in notches, in the framework's sense: rolling away from the user gives dy < 0. */
struct WheelDelta {
    double dx = 0;
    double dy = 0;
};
WheelDelta translateWheel(const SDL_MouseWheelEvent& wheel);

/** What the key symbol itself writes (for shortcuts: Control+C gives "c"); empty for keys that write nothing. */
std::string symbolText(SDL_Keycode sym, KeyModifier modifiers);

/** One key press or release, ready for Window::Impl::Callbacks. */
struct KeyStroke {
    bool pressed = true;
    Key key = Key::None;
    KeyModifier modifiers = KeyModifier::None;
    std::string text;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

/**
 * Pairs key-downs with the text SDL reports after them. A character key
 * pressed without Control or Alt waits for the SDL_TEXTINPUT that follows it
 * (so dead keys, Shift and AltGr give the text the layout writes); with
 * Control or Alt it carries the key symbol's own text at once. Feed every
 * event in order; call flush() when a batch of events ends, so a key that
 * writes nothing is not held back.
 */
class KeyTranslator {
public:
    /** Strokes completed by this event (possibly a held key-down, then this one). */
    std::vector<KeyStroke> feed(const SDL_Event& event);
    /** The held key-down, if any, with an empty text. */
    std::optional<KeyStroke> flush();

private:
    std::optional<KeyStroke> m_pending;
    bool m_swallowText = false; // the last key-down already carried its text
};

} // namespace glimra::ui::sdl
