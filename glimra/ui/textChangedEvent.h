#pragma once

#include "glimra/ui/event.h"

#include <string>

namespace glimra::ui {

/** Sent by a text field whenever its text changes; the target is the field. */
class TextChangedEvent : public Event {
public:
    TextChangedEvent(Widget* target, std::string oldText, std::string newText)
        : Event(target)
        , m_oldText(std::move(oldText))
        , m_newText(std::move(newText))
    {
    }
    const std::string& oldText() const { return m_oldText; }
    const std::string& newText() const { return m_newText; }

private:
    std::string m_oldText;
    std::string m_newText;
};

} // namespace glimra::ui
