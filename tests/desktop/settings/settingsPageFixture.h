#pragma once

// The real main window with its settings page shown, and the ways a user
// reaches the page's widgets: find them by their text, scroll them into view,
// click them, type into them.

#include "desktop/settings/settingsPage.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/card.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textField.h"
#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::test {

class SettingsPageFixture : public MainWindowFixture {
protected:
    using Widget = glimra::ui::Widget;

    vantor::desktop::SettingsPage* page() const
    {
        return static_cast<vantor::desktop::SettingsPage*>(window->pages().settingsPage);
    }

    /** Shows the page once its cards know whether the files they name exist (a worker asks). */
    void openSettings(int section = 0)
    {
        window->showSettings(section);
        settleFileChecks();
    }

    /** Waits until the git environment cards have every answer about their files, and shows them. */
    void settleFileChecks()
    {
        ASSERT_TRUE(runUntil([&] { return !page()->gitEnvSection().isCheckingFiles(); }));
        settle();
    }

    /** Runs everything posted so far (rebuilds included) and paints. */
    void settle() { app.offscreen().processPending(); }

    /** Every widget under `root` (depth first) for which `match` holds. */
    static std::vector<Widget*> findAll(Widget* root, const std::function<bool(Widget*)>& match)
    {
        std::vector<Widget*> found;
        std::function<void(Widget*)> walk = [&](Widget* widget) {
            if (match(widget))
                found.push_back(widget);
            for (const auto& child : widget->children())
                walk(child.get());
            // A card keeps its content outside its children.
            if (auto* card = dynamic_cast<glimra::ui::Card*>(widget)) {
                if (card->content())
                    walk(card->content());
            }
        };
        if (root)
            walk(root);
        return found;
    }

    template<typename T>
    std::vector<T*> widgetsOf(Widget* root)
    {
        std::vector<T*> typed;
        for (Widget* widget : findAll(root, [](Widget* w) { return dynamic_cast<T*>(w) != nullptr; }))
            typed.push_back(static_cast<T*>(widget));
        return typed;
    }

    /** The `nth` button of the page labelled `text`; null when there is none. */
    glimra::ui::PushButton* button(std::string_view text, std::size_t nth = 0)
    {
        std::vector<glimra::ui::PushButton*> matching;
        for (auto* candidate : widgetsOf<glimra::ui::PushButton>(page()->content())) {
            if (candidate->text() == text)
                matching.push_back(candidate);
        }
        return nth < matching.size() ? matching[nth] : nullptr;
    }

    /** The first label of the page whose text holds `part`; null when there is none. */
    glimra::ui::Label* label(std::string_view part)
    {
        for (auto* candidate : widgetsOf<glimra::ui::Label>(page()->content())) {
            if (candidate->text().find(part) != std::string::npos)
                return candidate;
        }
        return nullptr;
    }

    /** Whether a label or a badge of the page holds `part`. */
    bool shows(std::string_view part)
    {
        if (label(part))
            return true;
        for (auto* badge : widgetsOf<glimra::ui::Badge>(page()->content())) {
            if (badge->text().find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    /** Scrolls the page so that the widget is in view, then clicks its middle as the user would. */
    void clickWidget(Widget* widget, glimra::ui::MouseButton mouseButton = glimra::ui::MouseButton::Left)
    {
        ASSERT_NE(widget, nullptr);
        const int contentY = widget->windowPosition().y - page()->content()->windowPosition().y;
        page()->scrollView()->setScrollY(std::max(0, contentY - 200));
        settle();
        const Point centre = centreOf(*widget);
        native().pressMouse(centre, mouseButton, KeyModifier::None);
        native().releaseMouse(centre, mouseButton, KeyModifier::None);
        settle();
    }

    void clickButton(std::string_view text, std::size_t nth = 0)
    {
        auto* target = button(text, nth);
        ASSERT_NE(target, nullptr) << "no button " << text;
        clickWidget(target);
    }
};

} // namespace vantor::test
