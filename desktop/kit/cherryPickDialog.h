#pragma once

#include "glimra/ui/dialog.h"

#include <string>
#include <vector>

namespace vantor::desktop {

/**
 * "Cherry-pick 3 commits onto branch 'main'?", or for one commit its id cut
 * to 7 characters: "Cherry-pick commit a1b2c3d onto branch 'main'?".
 */
std::string cherryPickQuestion(const std::vector<std::string>& commits, const std::string& targetBranch);

/** "Cherry-pick": asks whether to cherry-pick commits onto a branch. exec returns 1 for Cherry-pick. */
class CherryPickDialog : public glimra::ui::Dialog {
public:
    CherryPickDialog(glimra::ui::Window* parent, const std::vector<std::string>& commits,
        const std::string& targetBranch);
    ~CherryPickDialog() override;

private:
    void buildContent(const std::vector<std::string>& commits, const std::string& targetBranch);
};

} // namespace vantor::desktop
