/*
 * Asks one question and offers two buttons, which end the dialog through reject or accept. The
 * constructor needs the question before any content exists, to work out the dialog's rectangle;
 * buildContent then forms it again from the same arguments for the visible sentence.
 */
#include "desktop/kit/cherryPickDialog.h"

#include "common/isolatedName.h"
#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"

namespace vantor::desktop {

using namespace glimra::ui;

std::string cherryPickQuestion(const std::vector<std::string>& commits, const std::string& targetBranch)
{
    const std::string onto = " onto branch '" + isolatedName(targetBranch) + "'?";
    // An empty list also takes this path and reads "0 commits", so front() below is reached only
    // with exactly one commit.
    if (commits.size() != 1)
        return "Cherry-pick " + std::to_string(commits.size()) + " commits" + onto;
    return "Cherry-pick commit " + commits.front().substr(0, 7) + onto;
}

namespace {

// Used for both the rectangle and the sentence, which must be given the same base height.
constexpr int cherryPickHeight = 160;

} // namespace

CherryPickDialog::CherryPickDialog(Window* parent, const std::vector<std::string>& commits,
    const std::string& targetBranch)
    : Dialog(parent, centredDialogRect(parent, 420, cherryPickHeight, { cherryPickQuestion(commits, targetBranch) }),
          "Cherry-pick", 0)
{
    prepareDialogFrame(*this);
    buildContent(commits, targetBranch);
}

CherryPickDialog::~CherryPickDialog() = default;

void CherryPickDialog::buildContent(const std::vector<std::string>& commits, const std::string& targetBranch)
{
    auto column = makeDialogColumn(0);
    column->addWidget(makeDialogSentence({ cherryPickQuestion(commits, targetBranch) }, currentPalette()[11], *this,
                          cherryPickHeight),
        fixedItem());
    addDialogButtons(*this, *column,
        { { "Cancel", makeSecondaryButtonStyle(), [this] { reject(); }, DialogButtonRole::cancel },
            { "Cherry-pick", makePrimaryButtonStyle(), [this] { accept(); }, DialogButtonRole::confirm } });
    setLayout(std::move(column));
}

} // namespace vantor::desktop
