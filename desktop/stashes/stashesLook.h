#pragma once

// The stashes page's tree and diff looks, made from the palette when the page
// builds: list rows whose text starts with a status letter and a space draw
// that letter as a small badge.

#include "desktop/kit/diffViewerColors.h"
#include "diff/diffViewerColors.h"
#include "glimra/ui/treeViewStyle.h"

#include <memory>
#include <string>

namespace vantor::desktop {

struct Palette;

/**
 * A tree style that paints a leading "X " (an uppercase letter and a space) as
 * a status badge.
 */
class StatusBadgeTreeStyle : public glimra::ui::TreeViewStyle {
public:
    using glimra::ui::TreeViewStyle::TreeViewStyle;
    void paintItem(glimra::gfx::Canvas* canvas, const glimra::ui::TreeRowLook& row, const glimra::ui::Rect& rowRect,
        bool hovered) const override;
};

/** The file and stash lists: card-coloured rows, accent selection, UI 12.5 px. */
std::shared_ptr<StatusBadgeTreeStyle> makeStashTreeStyle(const Palette& palette);


} // namespace vantor::desktop
