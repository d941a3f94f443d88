#pragma once

#include <string>

namespace glimra::ui {

/** The system clipboard, text only (UTF-8). Owned by the platform; see Application::clipboard. */
class Clipboard {
public:
    virtual ~Clipboard() = default;
    /** True when the text is on the clipboard. */
    virtual bool setText(const std::string& text) = 0;
    /** The clipboard's text up to its first NUL byte; empty when there is none or it can't be read. */
    virtual std::string text() = 0;
    virtual bool clear() = 0;
};

} // namespace glimra::ui
