#pragma once

// SearchBox: the toolbar's search input. A rounded box with a magnifier, a
// borderless text field and a "Search" placeholder. It searches nothing
// itself: it reports the text once the user has stopped typing for the
// debounce interval, and the keys Up, Down, Return and Escape as signals, so
// the owner can drive a results popup while the focus stays in the field.

#include "glimra/ui/image.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/widget.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace glimra::ui {
class Spinner;
class TextField;
}

namespace vantor::desktop {

class SearchBox : public glimra::ui::Widget {
public:
    /** Loads "search.svg" of the assets folder in the muted text colour (the box works without it). */
    SearchBox(const std::filesystem::path& assetsDir, int height, std::chrono::milliseconds debounce);
    ~SearchBox() override;

    /** The text, untrimmed, once `debounce` has passed without an edit. */
    glimra::ui::Signal<const std::string&> queryChanged;
    glimra::ui::Signal<> upPressed;
    glimra::ui::Signal<> downPressed;
    glimra::ui::Signal<> enterPressed;
    glimra::ui::Signal<> escapePressed;

    const std::string& text() const;
    /** Empties the field without reporting a query; a report of the text before is dropped. */
    void clear();
    glimra::ui::TextField* textField() const { return m_textField; }
    /** Shows or hides the spinner at the right end. */
    void setBusy(bool busy);
    bool isBusy() const;

    /** Width from the owner's layout, height as constructed. */
    glimra::ui::Size preferredSize() const override { return { 0, m_boxHeight }; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void mousePressEvent(glimra::ui::MouseButtonPressEvent& event) override;
    void sizeChangedEvent(glimra::ui::SizeChangedEvent& event) override;

private:
    void layoutChildren();
    void textEdited();
    void debounceExpired();
    void fieldKeyPressed(glimra::ui::KeyPressEvent& event);

    int m_boxHeight;
    std::chrono::milliseconds m_debounce;
    glimra::ui::Image m_icon;
    glimra::ui::TextField* m_textField = nullptr;
    glimra::ui::Spinner* m_spinner = nullptr;
    glimra::ui::Timer m_debounceTimer;
};

} // namespace vantor::desktop
