#pragma once

// The application's 42 colours (0xAARRGGBB, by index), built once per run from
// the appearance settings: a theme variant (one of four colour schemes on a
// dark or light base) and an accent (one of six). Every builder, widget and
// dialog of the desktop kit reads them through currentPalette.
//
// Entry roles: 0 deepest background, 1 window, 2 low raised, 3 surface,
// 4 control and page, 5 raised surface, 6 hover, 7 pressed, 8 disabled control,
// 9 border, 10 strong border, 11 primary text, 12 secondary text, 13 muted text,
// 14 disabled text, 15 accent, 16 text on accent, 17 danger, 18 success,
// 19 warning, 20 shadow, 21-23 scroll thumb (rest, hovered, dragged), 24 slider
// thumb, 25 sidebar, 26 list, 27 popup, 28 card, 29 dialog, 30 field and
// dropdown, 31 accent (second slot), 32 raised control, 33 selected table row,
// 34-41 graph lanes 0-7 (lane i takes entry 34 + (i & 7)).
//
// Everything here runs on the UI thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vantor::desktop {

struct Palette {
    static constexpr std::size_t size = 42;
    std::array<std::uint32_t, size> colors {};

    std::uint32_t& operator[](std::size_t entry) { return colors[entry]; }
    std::uint32_t operator[](std::size_t entry) const { return colors[entry]; }
    friend bool operator==(const Palette&, const Palette&) = default;
};

/** One colour scheme: its four colours and whether it sits on the dark base. */
struct ThemeVariantColors {
    const char* id;
    std::uint32_t background;
    std::uint32_t surface;
    std::uint32_t border;
    std::uint32_t accent;
    bool dark;
};

struct AccentOption {
    std::string id;
    std::string label;
    std::uint32_t color;
};

/** "calmLinen", "editorialObsidian", "consoleDeep", "tideMinimal", in this order. */
std::span<const ThemeVariantColors> themeVariants();

/** The six accents ("sky", "violet", "moss", "amber", "rose", "slate"), for the appearance settings. */
const std::array<AccentOption, 6>& accentOptions();

/** The colour of the accent with that id; "sky" (0xFF4D9DE0) for an unknown id. */
std::uint32_t accentColorFor(const std::string& id);

/**
 * Per channel (red, green, blue) (b - a) x t + a in single precision, truncated;
 * the alpha is always 0xFF.
 */
std::uint32_t mixColor(std::uint32_t a, std::uint32_t b, float t);

/** Each of red, green and blue x 88 / 100 (rounding down), alpha 0xFF: the hover shade of a filled button. */
std::uint32_t darkenedColor(std::uint32_t color);

/** All 42 entries from the selected variant (an unknown id takes "tideMinimal"). */
void buildPalette(Palette& out);

/**
 * The keyboard-focus ring: the accent, moved toward the primary text until it
 * stands out at 3:1 from every background a widget sits on (0-5, 25-30).
 */
std::uint32_t focusRingColor(const Palette& palette);

/** Sets entries 15, 31 and 34 to the accent; an accent of 0 changes nothing. */
void applyAccentColor(Palette& palette, std::uint32_t accent);

/** buildPalette, then the selected accent. */
void computePalette(Palette& out);

/**
 * The process-wide palette, computed on first use after each appearance load.
 * The reference stays valid for the life of the process.
 */
const Palette& currentPalette();

/** The selected variant id and accent; loadAppearanceSettings sets them. */
const std::string& selectedThemeVariant();
std::uint32_t selectedAccentColor();
/** Selects a variant and an accent and drops the cached palette (start-up, and tests). */
void selectAppearance(std::string variantId, std::uint32_t accent);
/** Whether the variant id names one of the two dark schemes. */
bool isDarkVariant(const std::string& variantId);

} // namespace vantor::desktop
