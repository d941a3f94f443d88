#pragma once

#include "glimra/ui/keys.h"

// Short names for the modifiers the tests' chords use.
namespace vantor::test::chords {

inline constexpr glimra::ui::KeyModifier Ctrl = glimra::ui::KeyModifier::Control;
inline constexpr glimra::ui::KeyModifier Shift = glimra::ui::KeyModifier::Shift;
inline constexpr glimra::ui::KeyModifier Alt = glimra::ui::KeyModifier::Alt;
inline constexpr glimra::ui::KeyModifier Meta = glimra::ui::KeyModifier::Meta;

} // namespace vantor::test::chords
