#pragma once

#include "glimra/ui/font.h"
#include "glimra/ui/widget.h"

#include <string>
#include <vector>

namespace glimra::ui {

/**
 * A message box's text: lines already wrapped, one line height apart from its
 * top, in the text colour of the dialog it is in (black in any other window).
 */
class MessageText : public Widget {
public:
    MessageText(std::vector<std::string> lines, const Font& font);
    ~MessageText() override;

    const std::vector<std::string>& lines() const { return m_lines; }
    /** The height all lines take. */
    int textHeight() const;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    std::vector<std::string> m_lines;
    Font m_font;
};

} // namespace glimra::ui
