#pragma once

#include "glimra/ui/clipboard.h"

namespace glimra::ui::sdl {

/** The system clipboard through SDL, as UTF-8 text. */
class SdlClipboard final : public Clipboard {
public:
    bool setText(const std::string& text) override;
    std::string text() override;
    bool clear() override;
};

} // namespace glimra::ui::sdl
