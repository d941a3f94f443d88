#include "glimra/ui/dialog.h"

#include "glimra/ui/application.h"
#include "glimra/ui/button.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/dialogStyle.h"
#include "glimra/ui/displayBounds.h"
#include "glimra/ui/event.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/windowImpl.h"

#include <algorithm>

namespace glimra::ui {

Dialog::Dialog(Window* parent, const Rect& geometry, const std::string& title, int modality,
    std::shared_ptr<DialogStyle> style)
    : Window(geometry, title, nullptr)
    , m_parent(parent)
    , m_modality(modality)
    , m_style(style ? std::move(style) : currentTheme()->dialogStyle())
{
    if (parent && parent->impl() && impl())
        impl()->setOwner(parent->impl()); // stays above its parent
}

Dialog::~Dialog()
{
    m_style.reset();
}

Rect Dialog::centredOn(const Window* parent, Size size)
{
    auto* app = Application::instance();
    const Rect primary = app ? app->displayBoundsAt({}) : Rect {};
    const Rect area = parent ? parent->geometry() : primary;
    const Point centre { area.left + area.width() / 2, area.top + area.height() / 2 };
    return centredWithin(area, size, app ? app->displayBoundsAt(centre) : Rect {});
}

int Dialog::exec()
{
    auto* app = Application::instance();
    m_answered = false;
    if (!app)
        return m_result;
    // The application quits: nobody is there to answer, and the window that asked may be gone.
    if (!app->canRunModalLoop()) {
        m_result = 0;
        return m_result;
    }
    if (m_modality == 1)
        app->disableWindowsExcept(this);
    else if (m_parent)
        m_parent->setEnabled(false);
    setVisible(true);
    m_running = true;
    m_result = app->runModalLoop(this);
    m_running = false;
    if (m_modality == 1)
        app->enableAllWindows();
    else if (m_parent)
        m_parent->setEnabled(true);
    const int result = m_result;
    Window* parent = m_parent;
    GuardScope guard(*this);
    finished.emit(result);
    if (!guard.widgetDestroyed())
        setVisible(false);
    // The keyboard goes back where it was: no window manager may be there to do it.
    if (parent && std::ranges::find(app->windows(), parent) != app->windows().end())
        parent->activate();
    return result;
}

void Dialog::done(int result)
{
    m_result = result;
    if (!m_running)
        return;
    m_answered = true;
    if (auto* app = Application::instance())
        app->exitModalLoop(result);
}

void Dialog::close() { reject(); }

void Dialog::focusFirstWidget()
{
    if (focusWidget())
        return;
    const auto& chain = focusChain();
    if (!m_defaultButton || chain.empty() || !dynamic_cast<Button*>(chain.front()))
        return Window::focusFirstWidget();
    // Nothing to type into before the buttons: the keyboard starts where Return answers. While the
    // default button hides, on none, so that Return clicks no other button the focus happened to be on.
    if (shows(m_defaultButton))
        m_defaultButton->setFocus(true);
}

bool Dialog::shows(const Button* button) const
{
    if (!button)
        return false;
    for (const Widget* w = button; w; w = w->parent()) {
        if (w == this)
            return true;
        if (!w->isVisible())
            return false;
    }
    return false;
}

Button* Dialog::returnButton() const
{
    // A push button that has the focus is the one the user picked: Tab to Cancel and Return cancels.
    auto* focused = dynamic_cast<PushButton*>(focusWidget());
    if (focused && focused->isEnabled())
        return focused;
    return shows(m_defaultButton) ? m_defaultButton : nullptr;
}

void Dialog::keyPressEvent(KeyPressEvent& event)
{
    // Lock keys and Shift change nothing; a chord is some other command's.
    if ((event.modifiers() & (KeyModifier::Control | KeyModifier::Alt | KeyModifier::Meta)) != KeyModifier::None)
        return;
    if (event.key() == Key::Return) {
        event.accept();
        if (Button* button = returnButton())
            button->click();
    } else if (event.key() == Key::Escape) {
        event.accept();
        if (!m_cancelButton)
            close();
        else if (shows(m_cancelButton))
            m_cancelButton->click();
    }
}

void Dialog::themeChanged()
{
    Window::themeChanged();
    m_style = currentTheme()->dialogStyle();
}

void Dialog::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    if (m_style)
        m_style->paint(size(), canvas, dirty);
}

} // namespace glimra::ui
