#pragma once

#include "glimra/ui/image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glimra::ui {

/** One action button of a toast. */
struct ToastAction {
    std::string label;
    std::function<void()> callback; // may be empty; run when the button is clicked
};

/** What Toaster::show shows; moved into the toast. */
struct ToastOptions {
    std::string title;
    std::string message; // wrapped to the toast's width
    Image icon;          // drawn at the left when it holds pixels
    std::vector<ToastAction> actions;
    std::int64_t durationMs = 5000; // 0 or less: stays until dismissed, without a remaining-time bar
};

} // namespace glimra::ui
