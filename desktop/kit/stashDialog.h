#pragma once

#include "glimra/ui/dialog.h"

#include <string>

namespace glimra::ui {
class TextField;
}

namespace vantor::desktop {

/** "Stash Changes": asks for an optional stash message. */
class StashDialog : public glimra::ui::Dialog {
public:
    explicit StashDialog(glimra::ui::Window* parent);
    ~StashDialog() override;

    /** The message exactly as typed (not trimmed); read it when exec returned 1. */
    std::string message() const;
    glimra::ui::TextField* messageField() const { return m_messageField; }

private:
    void buildContent();

    glimra::ui::TextField* m_messageField = nullptr;
};

} // namespace vantor::desktop
