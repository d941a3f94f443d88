#pragma once

// Builders of the small composite widgets of the settings cards and the pages:
// card headers, setting rows, labelled controls, status dots and pills, the
// toggle pill, the segmented choice, badges, buttons of three kinds, and the
// git identity card. Colours come from currentPalette when a widget is built
// (the segmented control reads it again at every paint).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimra::ui {
class Badge;
class Card;
class PushButton;
class PushButtonStyle;
class SelectStyle;
class Widget;
}

namespace vantor::desktop {

struct Palette;

/** Kinds of makeButtonStyle and makeButton; any other value gives the framework's default push button. */
enum ButtonKind : int { SecondaryButton = 0, GhostButton = 1, PrimaryButton = 2 };

/** Bold title, optional muted description, and a monospace command hint at the right edge. */
std::unique_ptr<glimra::ui::Widget> makeCardHeader(std::string title, std::string description, std::string command);

/** Title, optional description, then the control (may be null) pushed to the right edge. */
std::unique_ptr<glimra::ui::Widget> makeSettingRow(std::string title, std::string description,
    std::unique_ptr<glimra::ui::Widget> control);

/** A label over an optional hint taking the free width, then the control (may be null). */
std::unique_ptr<glimra::ui::Widget> makeLabeledControl(std::string label, std::string hint,
    std::unique_ptr<glimra::ui::Widget> control);

/** An 18 x 18 status dot: a 4 px radius disc in the colour over an 8 px halo. */
std::unique_ptr<glimra::ui::Widget> makeDot(std::uint32_t color);

/** "3 ok · 0 warning · 1 missing" in a rounded pill 22 px high. */
std::unique_ptr<glimra::ui::Widget> makeStatusPill(int ok, int warnings, int missing);

/**
 * A check box drawn as a switch with a label; onToggle (may be empty) gets
 * the new state after each click.
 */
std::unique_ptr<glimra::ui::Widget> makeTogglePill(bool checked, std::string label,
    std::function<void(bool)> onToggle);

/**
 * A row of options in a rounded frame, one highlighted; a release over
 * another option selects it, repaints and calls onChange (may be empty).
 */
std::unique_ptr<glimra::ui::Widget> makeSegmented(std::vector<std::string> options, std::size_t selected,
    std::function<void(std::size_t)> onChange);

/** The same badge as makeBadge. */
std::unique_ptr<glimra::ui::Badge> makeBadgeLabel(std::string text);

std::shared_ptr<glimra::ui::PushButtonStyle> makeButtonStyle(int kind);

/**
 * A 26 px high button of that kind; width 0 or less is the width that shows
 * the label whole, measured by its style (PushButton::widthForLabel).
 */
std::unique_ptr<glimra::ui::PushButton> makeButton(std::string label, int kind, int width);

/** A 26 px select on the deepest background, from the palette given. */
std::shared_ptr<glimra::ui::SelectStyle> makeCompactSelectStyle(const Palette& palette);

/**
 * The git author card: initials avatar, name (or "Not configured"), email (or
 * "No email set"), a "~/.gitconfig" badge and, unless overrideCount is empty
 * or "0", "· N repos override locally".
 */
std::unique_ptr<glimra::ui::Card> makeGitIdentityCard(std::string name, std::string email, std::string overrideCount,
    const Palette& palette);

} // namespace vantor::desktop
