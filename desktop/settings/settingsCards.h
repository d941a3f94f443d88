#pragma once

// The builders every settings section shares: the card frame with its header,
// the item rows of the git environment cards, the small pills, and the title
// block that opens each section. Every builder that the page stacks returns
// the widget with the height the page reserves for it; heights are worked out
// here, never measured from the widgets.

#include "desktop/kit/flexItems.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace glimra::ui {
class CardStyle;
class Layout;
class Widget;
}

namespace vantor::desktop {

struct Palette;

/** A widget and the fixed height in pixels the settings column gives it. */
using SettingsItem = std::pair<std::unique_ptr<glimra::ui::Widget>, int>;

/** Appends a widget of that height to the settings column; a section calls it only inside its build. */
using AddSettingsItem = std::function<void(std::unique_ptr<glimra::ui::Widget>, int)>;
/** Appends an empty gap of that height to the settings column. */
using AddSettingsSpacing = std::function<void(int)>;

/** The frame of every settings card: card background, 1 px border, radius 10, padding 16, no shadow. */
std::shared_ptr<glimra::ui::CardStyle> makeSectionCardStyle(const Palette& palette);

/**
 * A card whose header is `title`, `description` and the command hint, then
 * the rows 8 px apart. Its height is the rows' plus 62 (padding, header and
 * the gap under it), plus 8 for each row after the first.
 */
SettingsItem buildCard(const std::string& title, const std::string& description, const std::string& command,
    std::vector<SettingsItem> rows, const Palette& palette);

/** A row that says what a card or section could not read from the settings database (settingsNotReadText). */
SettingsItem buildNotReadRow(const std::string& what, const std::string& reason);

/** buildCard with a badge at the header's right end in place of the command hint. */
SettingsItem buildBadgeCard(const std::string& title, const std::string& description,
    std::unique_ptr<glimra::ui::Widget> badge, std::vector<SettingsItem> rows, const Palette& palette);

/**
 * The title block that opens a section: the title in 17 px bold over a
 * 12 px muted description; the trailing widget (may be null) at the right.
 * 42 px high.
 */
SettingsItem buildSectionHeading(const std::string& title, const std::string& description,
    std::unique_ptr<glimra::ui::Widget> trailing, const Palette& palette);

struct ItemRowSpec {
    std::uint32_t dotColor = 0;
    std::string title;
    std::vector<std::unique_ptr<glimra::ui::Widget>> titleBadges; // after the title, in order
    std::string subtitle; // no second line when empty
    std::uint32_t subtitleColor = 0; // 0: the muted text colour
    std::vector<std::unique_ptr<glimra::ui::Widget>> trailing; // at the row's end, at their preferred widths
    bool highlighted = false; // drawn in the accent tint
};

/** A rounded row: status dot, title with its badges over the subtitle, then the trailing widgets. */
std::unique_ptr<glimra::ui::Widget> makeItemRow(ItemRowSpec spec, const Palette& palette);

/** A label on a rounded fill, 12 px wider and 4 px taller than the label. */
std::unique_ptr<glimra::ui::Widget> makePill(std::uint32_t background, std::uint32_t textColor, const std::string& text,
    float fontSize, int weight);
std::unique_ptr<glimra::ui::Widget> makeTagPill(std::uint32_t background, std::uint32_t textColor,
    const std::string& text);
std::unique_ptr<glimra::ui::Widget> makeSmallPill(std::uint32_t background, std::uint32_t textColor,
    const std::string& text);
/** Bold state text: on the translucent accent when `accent`, else neutral. */
std::unique_ptr<glimra::ui::Widget> makeStatePill(const Palette& palette, const std::string& text, bool accent);


/** The accent at alpha `alpha` (0..255), for tinted fills. */
std::uint32_t accentTint(const Palette& palette, std::uint32_t alpha);

} // namespace vantor::desktop
