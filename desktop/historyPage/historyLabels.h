#pragma once

// Small builders the history page's panel and status strip are made of.

#include "desktop/kit/labels.h"
#include "desktop/kit/diffViewerColors.h"
#include "desktop/kit/pathText.h" // shortenDirectory
#include "diff/diffViewerColors.h"

#include <cstdint>
#include <memory>
#include <string>

namespace glimra::ui {
class FlexLayout;
class Label;
class Widget;
}

namespace vantor::desktop {

/** A label in the monospace font, sized to its text. */
std::unique_ptr<glimra::ui::Label> makeMonoLabel(std::string text, std::uint32_t colour, float size);
/** A plain widget with a row layout, items centred across, the given gap; `layout` receives the layout. */
std::unique_ptr<glimra::ui::Widget> makeChipRow(int gap, glimra::ui::FlexLayout** layout);
/** An empty widget: added with grow 1 it takes a row's free space. */
std::unique_ptr<glimra::ui::Widget> makeSpacer();

struct Palette;


} // namespace vantor::desktop
