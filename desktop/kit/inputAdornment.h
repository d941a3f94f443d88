#pragma once

// InputAdornment: a one-line text field in a rounded frame, with an optional
// fixed text before it ("git clone") and an optional suffix after it: a text
// ("Browse…", which Tab reaches like a button) or a widget of the caller's.
// The adornment paints the frame, the shaded prefix, the hovered suffix and
// the focus border; the field inside is drawn without background or border.

#include "glimra/ui/widget.h"

#include <memory>
#include <optional>
#include <string>

namespace glimra::ui {
class TextField;
}

namespace vantor::desktop {

class InputAdornment : public glimra::ui::Widget {
public:
    InputAdornment(std::optional<std::string> prefix, std::optional<std::string> suffix);
    /** A null suffix means none. */
    InputAdornment(std::optional<std::string> prefix, std::unique_ptr<glimra::ui::Widget> suffix);
    ~InputAdornment() override;

    /** The text field; never null. */
    glimra::ui::TextField* field = nullptr;
    /** A mouse button was released over the suffix, or a text suffix was pressed with Space or Return. */
    glimra::ui::Signal<> suffixClicked;

    bool isSuffixHovered() const { return m_suffixHovered; }
    /** The part after the field; null without a suffix. A text suffix is a Tab stop of its own. */
    glimra::ui::Widget* suffix() const { return m_suffix; }

    glimra::ui::Size preferredSize() const override { return { 0, 36 }; }
    glimra::ui::Size minimumSize() const override { return { 0, 36 }; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    InputAdornment(std::optional<std::string> prefix, std::optional<std::string> textSuffix,
        std::unique_ptr<glimra::ui::Widget> widgetSuffix);
    void setSuffixHovered(bool hovered);

    bool m_suffixHovered = false;
    glimra::ui::Widget* m_suffix = nullptr;
};

} // namespace vantor::desktop
