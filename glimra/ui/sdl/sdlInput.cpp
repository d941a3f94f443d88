/*
 * Turns SDL's mouse and keyboard input into the framework's buttons, modifiers, keys, wheel steps
 * and key strokes. The translate functions keep no state; KeyTranslator does, because a key-down
 * and the text it writes arrive as separate events. A key event passes through translateKey and
 * translateModifiers, and then either leaves at once or is held in m_pending until its text,
 * another event or flush() releases it.
 */
#include "glimra/ui/sdl/sdlInput.h"

#include <cctype>
#include <utility>

namespace glimra::ui::sdl {

namespace {

std::string utf8(char32_t c)
{
    // U+00E9 takes the second branch: 0xc0 | 3 and 0x80 | 0x29 give the bytes c3 a9. Values from
    // 0x110000 up match no branch and give an empty string.
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

// translateModifiers leaves out the right Alt, so a key typed with AltGr does not count as a
// shortcut and waits for its text.
bool holdsShortcutModifier(KeyModifier modifiers)
{
    return hasFlag(modifiers, KeyModifier::Control) || hasFlag(modifiers, KeyModifier::Alt);
}

} // namespace

MouseButton translateMouseButton(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_X1: return MouseButton::Extra1;
    default: return MouseButton::Extra2;
    }
}

KeyModifier translateModifiers(Uint16 m)
{
    KeyModifier result = KeyModifier::None;
    if (m & KMOD_SHIFT)
        result |= KeyModifier::Shift;
    if (m & KMOD_CTRL)
        result |= KeyModifier::Control;
    if (m & KMOD_LALT)
        result |= KeyModifier::Alt;
    if (m & KMOD_GUI)
        result |= KeyModifier::Meta;
    if (m & KMOD_CAPS)
        result |= KeyModifier::CapsLock;
    if (m & KMOD_NUM)
        result |= KeyModifier::NumLock;
    return result;
}

Key translateKey(SDL_Keycode sym)
{
    switch (sym) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Control;
    case SDLK_LALT:
    case SDLK_RALT: return Key::Alt;
    case SDLK_LGUI:
    case SDLK_RGUI: return Key::Meta;
    case SDLK_CAPSLOCK: return Key::CapsLock;
    case SDLK_NUMLOCKCLEAR: return Key::NumLock;
    default: break;
    }
    // Relies on F1 to F12 being consecutive in both enumerations: F3 is 2 past SDLK_F1 and so 2
    // past Key::F1. Higher function keys come out as Key::Character.
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sym - SDLK_F1));
    return Key::Character;
}

WheelDelta translateWheel(const SDL_MouseWheelEvent& wheel)
{
    // SDL's y is positive away from the user, hence the minus on dy: preciseY 1 gives -1, or +1
    // when the direction is flipped.
    const double flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
    return { flip * static_cast<double>(wheel.preciseX), -flip * static_cast<double>(wheel.preciseY) };
}

std::string symbolText(SDL_Keycode sym, KeyModifier modifiers)
{
    // Keys without a character carry SDLK_SCANCODE_MASK; control characters write nothing.
    if ((sym & SDLK_SCANCODE_MASK) || sym < 0x20 || sym == 0x7f)
        return {};
    // The range test comes first because std::isalpha is only defined for unsigned char values and
    // EOF. Shift and Caps Lock cancel each other out; other characters ignore both, so Shift+2
    // gives "2".
    if (sym < 0x80 && std::isalpha(sym)) {
        const bool upper = hasFlag(modifiers, KeyModifier::Shift) != hasFlag(modifiers, KeyModifier::CapsLock);
        return std::string(1, static_cast<char>(upper ? std::toupper(sym) : sym));
    }
    return utf8(static_cast<char32_t>(sym));
}

std::optional<KeyStroke> KeyTranslator::flush() { return std::exchange(m_pending, std::nullopt); }

std::vector<KeyStroke> KeyTranslator::feed(const SDL_Event& event)
{
    std::vector<KeyStroke> out;
    if (event.type == SDL_TEXTINPUT) {
        if (m_pending) {
            m_pending->text = event.text.text;
            out.push_back(std::move(*m_pending));
            // Moving the stroke out leaves the optional engaged, so without the reset a later
            // flush would send the same key-down again.
            m_pending.reset();
        } else if (!std::exchange(m_swallowText, false)) {
            // Text without a key-down of its own (an input method's composition).
            out.push_back({ true, Key::Character, KeyModifier::None, event.text.text });
        }
        return out;
    }
    // Any event other than text ends the wait. The held key-down goes out first, with empty text,
    // so strokes keep the order in which the keys were pressed.
    if (auto held = flush())
        out.push_back(std::move(*held));
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return out;

    const SDL_Keysym& keysym = event.key.keysym;
    const Key key = translateKey(keysym.sym);
    const KeyModifier modifiers = translateModifiers(keysym.mod);
    // Cleared on each key event, so a shortcut that no text followed cannot swallow text belonging
    // to a later key or an input method.
    m_swallowText = false;
    // A release is never held back and takes its text from the key symbol, which may differ from
    // what the layout wrote on the press.
    if (event.type == SDL_KEYUP) {
        std::string text;
        if (key == Key::Character && !holdsShortcutModifier(modifiers))
            text = symbolText(keysym.sym, modifiers);
        out.push_back({ false, key, modifiers, std::move(text) });
        return out;
    }
    if (key != Key::Character) {
        out.push_back({ true, key, modifiers, {} });
        return out;
    }
    if (holdsShortcutModifier(modifiers)) {
        out.push_back({ true, key, modifiers, symbolText(keysym.sym, modifiers) });
        // If SDL still reports text for this key-down, feed drops it once; otherwise the shortcut
        // would also arrive as typed text.
        m_swallowText = true;
        return out;
    }
    // Nothing is returned for this key yet, so a caller that does not flush after a batch would
    // see it only with the next event.
    m_pending = KeyStroke { true, key, modifiers, {} };
    return out;
}

} // namespace glimra::ui::sdl
