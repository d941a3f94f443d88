#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/window.h"

#include <memory>
#include <string>

namespace glimra::ui {

class Button;
class DialogStyle;

/**
 * A top-level window run modally: exec disables its parent (every other
 * window with modality 1), shows the dialog, runs a nested loop until done()
 * and returns the result, then enables the parent again, emits `finished`,
 * hides the dialog and gives the keyboard back to the parent. The object
 * survives exec; callers read its fields after an accepting result, then
 * destroy it.
 *
 * Results: 1 accepted, 0 rejected or closed through the window's close
 * button; other values are the caller's own. A quit ends it with 0 too,
 * unanswered (answered): a caller that stores or acts on a refusal asks.
 * As the application quits it does not show at all.
 *
 * Keys: Return (the keypad's Enter arrives as Return) clicks the default
 * button, or the push button that has the focus; Escape clicks the cancel
 * button, or without one does what the window's close button does. Only keys
 * the focus widget leaves reach the dialog: an open dropdown takes Escape
 * first, a field that writes lines keeps Return. With Control, Alt or Meta
 * held they are no answer.
 */
class Dialog : public Window {
public:
    /** The native window becomes an owned window of the parent's; null style takes the theme's. */
    Dialog(Window* parent, const Rect& geometry, const std::string& title, int modality = 0,
        std::shared_ptr<DialogStyle> style = {});
    ~Dialog() override;

    /**
     * Where a dialog of `size` goes: centred on the parent's client area on
     * the screen (without a parent, on the primary display), then moved, and
     * cut where it is larger, to lie wholly on the display that holds the
     * parent's centre. A dialog cut shorter scrolls its content inside.
     */
    static Rect centredOn(const Window* parent, Size size);

    int exec();
    /** Stores the result; ends the nested loop when one runs. */
    void done(int result);
    void accept() { done(1); }
    void reject() { done(0); }

    int result() const { return m_result; }
    /**
     * Whether the last exec ended through done (a button, a key, the close
     * button): false when the application's quit ended it, or kept it from
     * showing. Nobody answered then, not even "no".
     */
    bool answered() const { return m_answered; }
    bool isRunning() const { return m_running; }
    Window* parentWindow() const { return m_parent; }
    int modality() const { return m_modality; }
    const std::shared_ptr<DialogStyle>& dialogStyle() const { return m_style; }

    Signal<int> finished;

    /**
     * The button Return clicks when no push button has the focus; null: none.
     * Both named buttons are descendants of the dialog, kept as long as it is:
     * not owned. A hidden or disabled one is not clicked.
     */
    void setDefaultButton(Button* button) { m_defaultButton = button; }
    Button* defaultButton() const { return m_defaultButton; }
    /** The button Escape clicks; null: Escape rejects, as the close button does. */
    void setCancelButton(Button* button) { m_cancelButton = button; }
    Button* cancelButton() const { return m_cancelButton; }

    /** The close button rejects the dialog instead of destroying its window. */
    void close() override;
    /**
     * Where the keyboard starts when the dialog gets it and nothing has the
     * focus: the first widget of the Tab chain, unless that is a button and
     * the dialog names a default button: then that one, which Return clicks,
     * or none while it hides.
     */
    void focusFirstWidget() override;
    /** Takes the new theme's dialog style, replacing any given one. */
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void keyPressEvent(KeyPressEvent& event) override;

private:
    /** Whether `button` is a descendant of the dialog shown with all its ancestors. */
    bool shows(const Button* button) const;
    /** The button Return clicks: the focused push button, else the default one; null when none shows. */
    Button* returnButton() const;

    Window* m_parent;
    int m_modality;
    int m_result = 0;
    bool m_running = false;
    bool m_answered = false;
    std::shared_ptr<DialogStyle> m_style;
    Button* m_defaultButton = nullptr; // a descendant
    Button* m_cancelButton = nullptr;  // a descendant
};

} // namespace glimra::ui
