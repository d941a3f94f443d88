#pragma once

#include "glimra/ui/textElision.h"

namespace vantor::desktop {

// What the search results and tasks popups fit their rows with: glimra's, as
// every row, link and label is fitted.
using glimra::ui::fitTextToWidth;
using glimra::ui::WhenNothingFits;

} // namespace vantor::desktop
