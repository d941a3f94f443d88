#pragma once

// Pieces the open, clone and new-repository pages share: the empty text field
// they make their inputs from, the status line under a field (neutral, "✓ …"
// in the success colour, "✗ …" in the danger colour), and the option rows.

#include <memory>
#include <string>

namespace glimra::ui {
class CheckBox;
class Label;
class LabelStyle;
class TextField;
class Widget;
}

namespace vantor::desktop {

/** An empty text field without a style of its own, at most 1024 bytes. */
std::unique_ptr<glimra::ui::TextField> makeEmptyTextField();

/** A check box (22 high) over a muted description (16 high); the box is stored through `box`. */
std::unique_ptr<glimra::ui::Widget> makeOptionRow(std::string label, std::string description, bool checked,
                                                  glimra::ui::CheckBox** box);

/** The one-line status under a form field, 11 px. An edit of the field clears it. */
class StatusLine {
public:
    enum Kind { Neutral = 0, Success = 1, Error = 2 };

    StatusLine();
    ~StatusLine();

    /** The row holding the line; the styles take the palette of this moment. */
    std::unique_ptr<glimra::ui::Widget> build();
    /** Does nothing before build(). */
    void set(Kind kind, const std::string& text);

    glimra::ui::Label* label() const { return m_label; }
    Kind kind() const { return m_kind; }
    std::string text() const;

private:
    glimra::ui::Label* m_label = nullptr;
    glimra::ui::Widget* m_row = nullptr;
    std::shared_ptr<glimra::ui::LabelStyle> m_styles[3];
    Kind m_kind = Neutral;
};

} // namespace vantor::desktop
