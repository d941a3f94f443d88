#pragma once

#include "glimra/ui/dialog.h"

#include <string>

namespace vantor::desktop {

/** "Delete Tag": confirms deleting one tag. exec returns 1 for Delete. */
class DeleteTagDialog : public glimra::ui::Dialog {
public:
    DeleteTagDialog(glimra::ui::Window* parent, std::string tag);
    ~DeleteTagDialog() override;

private:
    void buildContent();

    std::string m_tag;
};

} // namespace vantor::desktop
