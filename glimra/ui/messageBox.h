#pragma once

#include "glimra/ui/dialog.h"

#include <string>
#include <vector>

namespace glimra::ui {

class PushButton;

/**
 * A fixed 400 × 180 dialog with a word-wrapped message and one to three
 * buttons, centred on its parent. showModal runs one and returns the chosen
 * button: 1 for OK or Yes, 2 for No, 0 for Cancel or a closed box.
 */
class MessageBox : public Dialog {
public:
    enum class Buttons : int { Ok = 0, OkCancel = 1, YesNo = 2, YesNoCancel = 3 };

    static constexpr int boxWidth = 400;
    static constexpr int boxHeight = 180;

    MessageBox(Window* parent, const std::string& title, const std::string& text, Buttons buttons);
    ~MessageBox() override;

    static int showModal(Window* parent, const std::string& title, const std::string& text, Buttons buttons);

    const std::string& text() const { return m_text; }
    const std::vector<PushButton*>& buttons() const { return m_buttons; }

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    static Rect placement(const Window* parent);
    void setupButtons(Buttons buttons);

    std::string m_text;
    std::vector<PushButton*> m_buttons; // children of the box
};

} // namespace glimra::ui
