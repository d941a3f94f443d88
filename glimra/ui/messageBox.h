#pragma once

#include "glimra/ui/dialog.h"

#include <string>
#include <vector>

namespace glimra::ui {

class MessageText;
class PushButton;
class ScrollView;

/**
 * A dialog 400 wide with a word-wrapped message and one to three buttons,
 * centred on its parent. It is 180 high, or as high as its text needs, up to
 * its display's height; a text taller than that scrolls. showModal runs one
 * and returns the chosen button: 1 for OK or Yes, 2 for No, 0 for Cancel or a
 * closed box. Return answers OK or Yes, Escape gives 0 (see Dialog).
 */
class MessageBox : public Dialog {
public:
    enum class Buttons : int { Ok = 0, OkCancel = 1, YesNo = 2, YesNoCancel = 3 };

    static constexpr int boxWidth = 400;
    static constexpr int boxHeight = 180; // the least height

    MessageBox(Window* parent, const std::string& title, const std::string& text, Buttons buttons);
    ~MessageBox() override;

    static int showModal(Window* parent, const std::string& title, const std::string& text, Buttons buttons);

    const std::string& text() const { return m_text; }
    /**
     * Shows `text` in place of the message, wrapped again: the box becomes
     * as high as one made for it, its top-left corner kept where its display
     * allows, for a message that changes while the box shows.
     */
    void setText(const std::string& text);
    const std::vector<PushButton*>& buttons() const { return m_buttons; }
    /** The wrapped text. */
    MessageText* messageText() const { return m_messageText; }
    /** The view the text scrolls in when it is taller than its area; null otherwise. */
    ScrollView* textScrollView() const { return m_scrollView; }

private:
    static Rect placement(const Window* parent, const std::string& text);
    /** Lays the text out in a box `height` high: the native window may take its new height later. */
    void setupText(int height);
    void setupButtons(Buttons buttons);
    void placeButtons(int height);

    std::string m_text;
    std::vector<PushButton*> m_buttons; // children of the box
    MessageText* m_messageText = nullptr; // a child, or the scroll view's content
    ScrollView* m_scrollView = nullptr;   // a child
};

} // namespace glimra::ui
