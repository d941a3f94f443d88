/*
 * Feeds hand-built SDL events to the input translation and compares what comes out with the
 * expected key strokes, buttons, wheel deltas and color modes. A key stroke can depend on more
 * than one event: a press may wait in the KeyTranslator for the text that follows it. Each case
 * therefore passes its events to feed() in order and calls flush() once at the end for a press
 * that is still waiting. The remaining tests call plain translation functions with single values.
 */
#include "glimra/ui/sdl/desktopColorMode.h"
#include "glimra/ui/sdl/sdlInput.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace glimra::ui;
using namespace glimra::ui::sdl;

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod, bool repeat = false)
{
    SDL_Event e {};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
SDL_Event down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return keyEvent(SDL_KEYDOWN, sym, mod); }
SDL_Event up(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return keyEvent(SDL_KEYUP, sym, mod); }
SDL_Event text(const char* utf8)
{
    SDL_Event e {};
    e.type = SDL_TEXTINPUT;
    // Pads a short string with zeros and stops one byte before the end of SDL's fixed array, so a
    // longer text would be cut, possibly inside a UTF-8 character.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}
// Neither a key nor text: it stands between a dead key and the next key to show that an unrelated
// event does not upset the strokes.
SDL_Event other()
{
    SDL_Event e {};
    e.type = SDL_MOUSEMOTION;
    return e;
}

KeyStroke press(Key key, KeyModifier mods, std::string t) { return { true, key, mods, std::move(t) }; }
KeyStroke release(Key key, KeyModifier mods, std::string t) { return { false, key, mods, std::move(t) }; }

} // namespace

namespace glimra::ui::sdl {
// GoogleTest finds this by argument-dependent lookup, so it cannot move into the anonymous
// namespace above. The enums are printed as numbers, which is how a failing comparison shows them.
void PrintTo(const KeyStroke& s, std::ostream* out)
{
    *out << (s.pressed ? "press " : "release ") << static_cast<int>(s.key) << " mods " << static_cast<int>(s.modifiers)
         << " '" << s.text << "'";
}
} // namespace glimra::ui::sdl

TEST(SdlInput, KeyStrokesFromEventSequences)
{
    using M = KeyModifier;
    struct Case {
        const char* name;
        std::vector<SDL_Event> events; // a batch; flush() runs after it
        // The strokes from feed() and flush() in one list, in order; a case does not tell which of
        // the two gave a stroke.
        std::vector<KeyStroke> expected;
    };
    // Where no text event follows, the text comes from the key symbol: Control+Shift with SDLK_n
    // gives "N", and Control with Caps Lock turns SDLK_s into "S". A release never has a text
    // event, yet it carries "a" without modifiers and nothing with Control held.
    const Case cases[] = {
        { "a character key takes the text that follows it", { down(SDLK_a), text("a"), up(SDLK_a) },
            { press(Key::Character, M::None, "a"), release(Key::Character, M::None, "a") } },
        { "Shift gives the layout's text", { down(SDLK_1, KMOD_LSHIFT), text("!") },
            { press(Key::Character, M::Shift, "!") } },
        { "Control+C carries the symbol's own text, not a control character",
            { down(SDLK_c, KMOD_LCTRL), text("c") }, { press(Key::Character, M::Control, "c") } },
        { "Control+Shift+N carries an upper-case N", { down(SDLK_n, KMOD_LCTRL | KMOD_LSHIFT) },
            { press(Key::Character, M::Control | M::Shift, "N") } },
        { "releasing Z with Control held carries no text", { up(SDLK_z, KMOD_LCTRL) },
            { release(Key::Character, M::Control, "") } },
        { "AltGr is not Alt: its character is text", { down(SDLK_q, KMOD_RALT | KMOD_MODE), text("@") },
            { press(Key::Character, M::None, "@") } },
        { "left Alt is Alt (mnemonics)", { down(SDLK_f, KMOD_LALT) }, { press(Key::Character, M::Alt, "f") } },
        { "Shift+Tab is Tab with Shift and no text", { down(SDLK_TAB, KMOD_RSHIFT) }, { press(Key::Tab, M::Shift, "") } },
        { "F5 is key 18", { down(SDLK_F5) }, { press(Key::F5, M::None, "") } },
        { "a key that writes nothing is not held back past the batch", { down(SDLK_INSERT) },
            { press(Key::Character, M::None, "") } },
        { "a dead key writes nothing; the next key writes the composed character",
            { down(SDLK_QUOTE), other(), down(SDLK_e), text("é") },
            { press(Key::Character, M::None, ""), press(Key::Character, M::None, "é") } },
        { "text from an input method without a key of its own", { text("日本") }, { press(Key::Character, M::None, "日本") } },
        { "Meta, Caps Lock and Num Lock bits", { down(SDLK_LEFT, KMOD_LGUI | KMOD_CAPS | KMOD_NUM) },
            { press(Key::Left, M::Meta | M::CapsLock | M::NumLock, "") } },
        { "Caps Lock upper-cases a shortcut's letter", { down(SDLK_s, KMOD_LCTRL | KMOD_CAPS) },
            { press(Key::Character, M::Control | M::CapsLock, "S") } },
        { "the keypad's Enter is Return", { down(SDLK_KP_ENTER) }, { press(Key::Return, M::None, "") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A translator can keep a press from one event to the next, so a shared one could leak a
        // stroke into the following case.
        KeyTranslator translator;
        std::vector<KeyStroke> got;
        for (const SDL_Event& e : c.events) {
            for (auto& s : translator.feed(e))
                got.push_back(std::move(s));
        }
        // Comes after all events, so a press that no text followed ends up last in the list.
        if (auto held = translator.flush())
            got.push_back(std::move(*held));
        EXPECT_EQ(got, c.expected);
    }
}

TEST(SdlInput, MouseButtonsWheelAndNamedKeys)
{
    EXPECT_EQ(translateMouseButton(SDL_BUTTON_LEFT), MouseButton::Left);
    EXPECT_EQ(translateMouseButton(SDL_BUTTON_MIDDLE), MouseButton::Middle); // SDL's 2 is our 3
    EXPECT_EQ(translateMouseButton(SDL_BUTTON_RIGHT), MouseButton::Right);   // SDL's 3 is our 2
    EXPECT_EQ(translateMouseButton(SDL_BUTTON_X1), MouseButton::Extra1);
    EXPECT_EQ(translateMouseButton(SDL_BUTTON_X2), MouseButton::Extra2);

    // The vertical sign turns round and the horizontal one stays: 1.0 away from the user becomes
    // dy -1.0, while 0.25 stays dx 0.25. The flipped direction negates dy once more, back to 1.0.
    SDL_MouseWheelEvent wheel {};
    wheel.preciseY = 1.0f; // one notch away from the user
    wheel.preciseX = 0.25f;
    WheelDelta d = translateWheel(wheel);
    EXPECT_DOUBLE_EQ(d.dy, -1.0);
    EXPECT_DOUBLE_EQ(d.dx, 0.25);
    wheel.direction = SDL_MOUSEWHEEL_FLIPPED; // natural scrolling reports the other way round
    d = translateWheel(wheel);
    EXPECT_DOUBLE_EQ(d.dy, 1.0);

    // The right-hand Control and Meta keys map to the same Key as a side-less one. Space has no
    // name of its own: it is a Character, and its text comes from symbolText() below.
    const std::pair<SDL_Keycode, Key> named[] = { { SDLK_BACKSPACE, Key::Backspace }, { SDLK_ESCAPE, Key::Escape },
        { SDLK_DELETE, Key::Delete }, { SDLK_PAGEDOWN, Key::PageDown }, { SDLK_F1, Key::F1 }, { SDLK_F12, Key::F12 },
        { SDLK_RCTRL, Key::Control }, { SDLK_RGUI, Key::Meta }, { SDLK_NUMLOCKCLEAR, Key::NumLock },
        { SDLK_SPACE, Key::Character } };
    for (auto [sym, key] : named)
        EXPECT_EQ(translateKey(sym), key) << sym;
    EXPECT_EQ(symbolText(SDLK_SPACE, KeyModifier::Control), " ");
    // SDL numbers printable keys by their Unicode code point, so 0xf6 must come back as the two
    // UTF-8 bytes of U+00F6.
    EXPECT_EQ(symbolText(0xf6, KeyModifier::Control), "ö"); // a layout's own letter
}

TEST(SdlInput, ColorSchemeValues)
{
    // The value is accepted with or without its quotes and line end. "default" counts as light,
    // but an unknown word gives no mode at all, so a caller can tell the two apart.
    EXPECT_EQ(parseColorScheme("'prefer-dark'\n"), ColorMode::Dark);
    EXPECT_EQ(parseColorScheme("'prefer-light'\n"), ColorMode::Light);
    EXPECT_EQ(parseColorScheme("'default'\n"), ColorMode::Light);
    EXPECT_EQ(parseColorScheme("dark"), ColorMode::Dark);
    EXPECT_EQ(parseColorScheme("blue"), std::nullopt);
}
