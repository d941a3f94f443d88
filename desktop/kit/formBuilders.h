#pragma once

// Builders of the form pages' recurring parts (open, clone and new repository,
// settings) and of the small dialogs. Each returns a new widget that the caller
// adds to a layout; colours are copied from currentPalette when it is built.

#include <functional>
#include <memory>
#include <string>

namespace glimra::ui {
class Badge;
class Widget;
}

namespace vantor::desktop {

/** A small monospace tag on the raised surface ("optional"). */
std::unique_ptr<glimra::ui::Badge> makeBadge(std::string text);

/** A field's label, followed by a badge when `badge` is not empty. */
std::unique_ptr<glimra::ui::Widget> makeFieldLabel(std::string label, std::string badge);

/** Label row (16 high), the input (36 high) and an optional trailing widget (16 high), 6 apart. */
std::unique_ptr<glimra::ui::Widget> makeFormField(std::string label, std::string badge,
    std::unique_ptr<glimra::ui::Widget> input, std::unique_ptr<glimra::ui::Widget> trailing);

/** One line of up to three texts: success-coloured, muted, and muted monospace; empty texts are left out. */
std::unique_ptr<glimra::ui::Widget> makeSummaryLine(std::string first, std::string second, std::string third);

/**
 * The footer of a form page: the status text at the left, Cancel (80 x 32) and
 * the confirming button (160 x 32) at the right. Empty callbacks do nothing.
 * Relabel or re-enable by building a new bar.
 */
std::unique_ptr<glimra::ui::Widget> makeActionBar(std::string status, std::string cancelLabel,
    std::string confirmLabel, std::function<void()> onCancel, std::function<void()> onConfirm);

} // namespace vantor::desktop
