#pragma once

#include "glimra/ui/dialog.h"

#include <string>

namespace vantor::desktop {

/** Confirms deleting several refs with the caller's message. exec returns 1 for Delete. */
class DeleteMultipleRefsDialog : public glimra::ui::Dialog {
public:
    DeleteMultipleRefsDialog(glimra::ui::Window* parent, std::string message);
    ~DeleteMultipleRefsDialog() override;

private:
    void buildContent();

    std::string m_message;
};

} // namespace vantor::desktop
