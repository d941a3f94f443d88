#pragma once

#include "glimra/ui/dialog.h"

#include <filesystem>
#include <string>

namespace vantor::desktop {

/**
 * "Delete Branch": confirms deleting one branch (local or remote), with a
 * warning panel when the caller found it not fully merged. exec returns 1 for Delete.
 */
class DeleteBranchDialog : public glimra::ui::Dialog {
public:
    DeleteBranchDialog(glimra::ui::Window* parent, std::string branch, bool notFullyMerged,
        std::filesystem::path assetsDir);
    ~DeleteBranchDialog() override;

private:
    void buildContent();
    std::unique_ptr<glimra::ui::Widget> makeWarningPanel() const;

    std::string m_branch;
    bool m_notFullyMerged;
    std::filesystem::path m_assetsDir;
};

} // namespace vantor::desktop
