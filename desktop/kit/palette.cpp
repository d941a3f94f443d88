/*
 * Derives the 42 colours from a selected theme variant and accent and caches them for the process.
 * selectAppearance stores the choice and marks the cache stale; the next currentPalette call runs
 * computePalette, which copies a dark or light base, overwrites the entries that depend on the
 * variant and puts the chosen accent on top. The selection and the cache are plain globals without
 * a lock. The remaining functions look up variants and accents or do the colour arithmetic.
 */
#include "desktop/kit/palette.h"

#include "glimra/gfx/color.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

// Entries are found by position, so inserting or moving one shifts the role of those after it.
// Those buildPalette does not overwrite, such as the text colours 11 to 13, reach the palette from
// here.
constexpr Palette darkBase { {
    0xFF060E20, 0xFF0B1326, 0xFF131B2E, 0xFF171F33, 0xFF222A3D, 0xFF2D3449, 0xFF222A3D, 0xFF2D3449, 0xFF131B2E,
    0xFF3E484F, 0xFF87929A, 0xFFDAE2FD, 0xFFBDC8D1, 0xFF87929A, 0xFF3E484F, 0xFF8ED5FF, 0xFF00354A, 0xFFFFB4AB,
    0xFF52C759, 0xFFFF9F0A, 0x50000000, 0x603E484F, 0xA087929A, 0xC087929A, 0xFFBDC8D1, 0xFF131B2E, 0xFF0B1326,
    0xFF2D3449, 0xFF222A3D, 0xFF222A3D, 0xFF222A3D, 0xFF7BD0FF, 0xFF171F33, 0xFF0F1732, 0xFF8ED5FF, 0xFF52C759,
    0xFFFF9F0A, 0xFFFFB9D8, 0xFFBDC2FF, 0xFF20BEBE, 0xFFE060B0, 0xFFCC8800,
} };

constexpr Palette lightBase { {
    0xFFFFFFFF, 0xFFF7F9FB, 0xFFF2F4F6, 0xFFECEEF0, 0xFFE6E8EA, 0xFFE0E3E5, 0xFFECEEF0, 0xFFE6E8EA, 0xFFF2F4F6,
    0xFFBDC8D1, 0xFFD8DADC, 0xFF191C1E, 0xFF3E484F, 0xFF6E7980, 0xFFBDC8D1, 0xFF00668A, 0xFF00354A, 0xFFBA1A1A,
    0xFF52A86E, 0xFFFF9F0A, 0x14000000, 0xFFD8DADC, 0xFFBDC8D1, 0xFF6E7980, 0xFF6E7980, 0xFFF2F4F6, 0xFFF7F9FB,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF7BD0FF, 0xFFF2F4F6, 0xFFEBF1F6, 0xFF00668A, 0xFF52A86E,
    0xFFFF9F0A, 0xFFFF8CC5, 0xFFBDC2FF, 0xFF20BEBE, 0xFFE060B0, 0xFFCC8800,
} };

constexpr ThemeVariantColors variantTable[] = {
    { "calmLinen", 0xFFF3EEE4, 0xFFFFFDF8, 0xFFDCD3C2, 0xFFC9783C, false },
    { "editorialObsidian", 0xFF241F1A, 0xFF2E2722, 0xFF4A4036, 0xFFE0A458, true },
    { "consoleDeep", 0xFF10151C, 0xFF181F29, 0xFF2C3744, 0xFF5AA9E6, true },
    { "tideMinimal", 0xFFE7ECF0, 0xFFF8FAFB, 0xFFC8D3DC, 0xFF2F6FB0, false },
};
// An index into variantTable, to be changed along with the order of its rows.
constexpr std::size_t fallbackVariant = 3; // tideMinimal

// Process-wide appearance, UI thread only.
std::string g_variant = "tideMinimal";
// 0 means no accent was chosen, and the variant's own stays.
std::uint32_t g_accent = 0;
Palette g_palette;
bool g_paletteValid = false;

const ThemeVariantColors& variantFor(const std::string& id)
{
    for (const auto& row : variantTable)
        if (id == row.id)
            return row;
    return variantTable[fallbackVariant];
}

} // namespace

std::span<const ThemeVariantColors> themeVariants() { return variantTable; }

const std::array<AccentOption, 6>& accentOptions()
{
    static const std::array<AccentOption, 6> options { {
        { "sky", "sky", 0xFF4D9DE0 },
        { "violet", "violet", 0xFF8B6CE0 },
        { "moss", "moss", 0xFF6FA86E },
        { "amber", "amber", 0xFFE0A458 },
        { "rose", "rose", 0xFFE0708A },
        { "slate", "slate", 0xFF6E7F8D },
    } };
    return options;
}

std::uint32_t accentColorFor(const std::string& id)
{
    const auto& options = accentOptions();
    auto found = std::ranges::find(options, id, &AccentOption::id);
    // An unknown id takes the first option, so the order of the list decides the default.
    return found != options.end() ? found->color : options.front().color;
}

std::uint32_t mixColor(std::uint32_t a, std::uint32_t b, float t)
{
    std::uint32_t result = 0xFF000000;
    for (int shift : { 16, 8, 0 }) {
        const float ca = float((a >> shift) & 0xFF);
        const float cb = float((b >> shift) & 0xFF);
        // Half way from 0xFF241F1A to black gives 18, 15.5 and 13, cut to 0xFF120F0D. `t` must lie
        // within 0 to 1: nothing clamps the channel, and one above 255 would spill into its
        // neighbour.
        const float mixed = (cb - ca) * t + ca;
        result |= std::uint32_t(int(mixed)) << shift;
    }
    return result;
}

std::uint32_t focusRingColor(const Palette& palette)
{
    constexpr std::array<std::size_t, 12> backgrounds { 0, 1, 2, 3, 4, 5, 25, 26, 27, 28, 29, 30 };
    const auto standsOut = [&](std::uint32_t ring) {
        return std::ranges::all_of(backgrounds,
            [&](std::size_t entry) { return glimra::gfx::contrastRatio(ring, palette[entry]) >= 3.0; });
    };
    // Tries the pure accent first, then moves in tenths up to 0.9 and takes the first colour that
    // passes, so the ring stays as near the accent as it can. If none passes, the primary text is
    // used without a test.
    for (int step = 0; step < 10; ++step) {
        const std::uint32_t ring = mixColor(palette[15], palette[11], float(step) / 10.0f);
        if (standsOut(ring))
            return ring;
    }
    return palette[11];
}

std::uint32_t darkenedColor(std::uint32_t color)
{
    std::uint32_t result = 0xFF000000;
    // Multiplies before dividing to keep the precision of whole numbers: 200 becomes 17600 / 100 =
    // 176, and 255 becomes 224.
    for (int shift : { 16, 8, 0 })
        result |= (((color >> shift) & 0xFF) * 88 / 100) << shift;
    return result;
}

void buildPalette(Palette& out)
{
    const ThemeVariantColors& row = variantFor(g_variant);
    // The base must be copied first: it fills the entries not set below, and entry 10 mixes the
    // border with the base's entry 13. For tideMinimal that is 0xFFC8D3DC and 0xFF6E7980, giving
    // 0xFF9BA6AE.
    out = row.dark ? darkBase : lightBase;
    const std::uint32_t baseExtreme = row.dark ? 0xFF000000 : 0xFFFFFFFF;

    const std::uint32_t deepest = mixColor(row.background, baseExtreme, 0.5f);
    const std::uint32_t lowRaised = mixColor(row.background, row.surface, 0.5f);
    const std::uint32_t control = mixColor(row.surface, row.border, 0.45f);
    const std::uint32_t raised = mixColor(row.surface, row.border, 0.75f);

    out[0] = deepest;
    out[1] = row.background;
    out[2] = lowRaised;
    out[3] = row.surface;
    out[4] = control;
    out[5] = raised;
    out[6] = control;
    out[7] = raised;
    out[8] = lowRaised;
    out[9] = row.border;
    out[10] = mixColor(row.border, out[13], 0.5f);
    out[15] = row.accent;
    out[25] = lowRaised;
    out[26] = row.background;
    out[34] = row.accent;
    if (row.dark) {
        out[27] = raised;
        out[28] = out[29] = out[30] = control;
        out[32] = row.surface;
        // The dark base's disabled text is nearly the colour of the dark
        // variants' popups, cards and pages (1.2:1 on an editorialObsidian
        // menu): the strong border, halfway to the muted text, stays faint
        // yet readable on all of them.
        out[14] = out[10];
    } else {
        // On the light base `deepest` is half way to white, so popups, cards, dialogs and fields
        // are lighter than the window. The dark branch lifts them with `raised` and `control`
        // instead.
        out[27] = out[28] = out[29] = out[30] = deepest;
        out[32] = lowRaised;
    }
}

void applyAccentColor(Palette& palette, std::uint32_t accent)
{
    if (accent == 0)
        return;
    palette[15] = accent;
    palette[31] = accent;
    palette[34] = accent;
}

void computePalette(Palette& out)
{
    // The accent goes second, as buildPalette writes the variant's own into entries 15 and 34 and
    // would overwrite it.
    buildPalette(out);
    applyAccentColor(out, g_accent);
}

const Palette& currentPalette()
{
    // Recomputes into the same object, so a reference taken earlier shows the new colours after
    // this call, while colours copied out of it keep their old values.
    if (!g_paletteValid) {
        computePalette(g_palette);
        g_paletteValid = true;
    }
    return g_palette;
}

const std::string& selectedThemeVariant() { return g_variant; }

std::uint32_t selectedAccentColor() { return g_accent; }

void selectAppearance(std::string variantId, std::uint32_t accent)
{
    // The id is stored unchecked: selectedThemeVariant returns an unknown one as given, and
    // variantFor replaces it only when the palette is built.
    g_variant = std::move(variantId);
    g_accent = accent;
    g_paletteValid = false;
}

bool isDarkVariant(const std::string& variantId)
{
    // Compares names without reading variantTable, so a new dark row there must be added here too.
    // An unknown id gives false, which agrees with the light fallback variant.
    return variantId == "consoleDeep" || variantId == "editorialObsidian";
}

} // namespace vantor::desktop
