#pragma once

#include "glimra/ui/dialog.h"

#include <filesystem>

namespace vantor::desktop {

/** "About Vantor": the logo in the accent, the name, the version line and OK. */
class AboutDialog : public glimra::ui::Dialog {
public:
    /** An empty assets folder leaves the logo out. */
    AboutDialog(glimra::ui::Window* parent, std::filesystem::path assetsDir);
    ~AboutDialog() override;

private:
    void buildContent();

    std::filesystem::path m_assetsDir;
};

} // namespace vantor::desktop
