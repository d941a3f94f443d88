#pragma once

#include "desktop/commands/mergeOptions.h"
#include "glimra/ui/dialog.h"

#include <string>

namespace glimra::ui {
class CheckBox;
}

namespace vantor::desktop {

/**
 * "Merge Branch": asks whether to merge `branch` into `target`, with five
 * options of git merge. "--squash", "--ff" and "--ff-only" exclude each other:
 * while one is ticked the other two are disabled. exec returns 1 for Merge.
 */
class MergeBranchDialog : public glimra::ui::Dialog {
public:
    MergeBranchDialog(glimra::ui::Window* parent, const std::string& branch, const std::string& target);
    ~MergeBranchDialog() override;

    /** The ticked options. */
    MergeOptions options() const;

    glimra::ui::CheckBox* noCommitBox() const { return m_noCommitBox; }
    glimra::ui::CheckBox* squashBox() const { return m_squashBox; }
    glimra::ui::CheckBox* allowUnrelatedHistoriesBox() const { return m_allowUnrelatedHistoriesBox; }
    glimra::ui::CheckBox* ffBox() const { return m_ffBox; }
    glimra::ui::CheckBox* ffOnlyBox() const { return m_ffOnlyBox; }

private:
    void buildContent(const std::string& branch, const std::string& target);
    void updateOptionStates();

    glimra::ui::CheckBox* m_noCommitBox = nullptr;
    glimra::ui::CheckBox* m_squashBox = nullptr;
    glimra::ui::CheckBox* m_allowUnrelatedHistoriesBox = nullptr;
    glimra::ui::CheckBox* m_ffBox = nullptr;
    glimra::ui::CheckBox* m_ffOnlyBox = nullptr;
};

} // namespace vantor::desktop
