#pragma once

#include "glimra/ui/clipboard.h"

#include <string>

namespace glimra::ui::offscreen {

/** The offscreen backend's clipboard: text kept in memory, read back like the system's (up to a NUL). */
class MemoryClipboard final : public Clipboard {
public:
    bool setText(const std::string& text) override
    {
        m_text = text;
        return true;
    }
    std::string text() override { return m_text.substr(0, m_text.find('\0')); }
    bool clear() override
    {
        m_text.clear();
        return true;
    }

private:
    std::string m_text;
};

} // namespace glimra::ui::offscreen
