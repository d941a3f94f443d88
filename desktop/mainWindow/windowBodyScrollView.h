#pragma once

#include "glimra/ui/scrollView.h"

namespace vantor::desktop {

/**
 * Holds the main window's body (sidebar, toolbar and pages) below the menu
 * bar. The body is as large as the view, but never smaller than it is in a
 * window of the least size: in a smaller window, which only a screen smaller
 * than that size allows, the body keeps that size and the view scrolls it,
 * so that every control can still be reached. In any other window it shows
 * the body as it is and never scrolls.
 *
 * It takes no focus and no keys: the body's widgets keep their keys, and
 * what they leave goes on to the window as before.
 */
class WindowBodyScrollView : public glimra::ui::ScrollView {
public:
    explicit WindowBodyScrollView(glimra::ui::Size leastWindowSize);
    ~WindowBodyScrollView() override;

    /** Sizes the body to the view, or to its least size where the view is smaller. */
    void relayout() override;

protected:
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;

private:
    glimra::ui::Size m_leastWindowSize;
};

} // namespace vantor::desktop
