#pragma once

// The keys every dialog and box answers, as the backends deliver them, for
// tests that answer from the keyboard on the offscreen backend.

#include "glimra/ui/dialog.h"
#include "glimra/ui/keys.h"
#include "glimra/ui/offscreen/offscreenPlatform.h"

#include <gtest/gtest.h>

namespace vantor::testing {

struct DialogKey {
    const char* what;
    glimra::ui::Key key;
    glimra::ui::KeyModifier modifiers;
    bool confirms; // Return's: the default button; else Escape's: cancel, or close
};

// The keypad's Enter comes as Return; with Num Lock on, its bit comes along.
inline constexpr DialogKey dialogKeys[] = {
    { "Return", glimra::ui::Key::Return, glimra::ui::KeyModifier::None, true },
    { "the keypad's Enter, Num Lock on", glimra::ui::Key::Return, glimra::ui::KeyModifier::NumLock, true },
    { "Escape", glimra::ui::Key::Escape, glimra::ui::KeyModifier::None, false },
};

/**
 * Types `key` on the keyboard, which a dialog has while it shows. A dialog
 * the key left up fails the test and is closed with −1, so that the test goes
 * on rather than waiting in the dialog's loop.
 */
inline void answerWithKey(glimra::ui::offscreen::OffscreenPlatform& keyboard, glimra::ui::Dialog& dialog,
    const DialogKey& key)
{
    keyboard.pressKey(key.key, key.modifiers);
    if (!dialog.answered()) {
        ADD_FAILURE() << "\"" << dialog.title() << "\" is still up after " << key.what;
        dialog.done(-1);
    }
}

} // namespace vantor::testing
