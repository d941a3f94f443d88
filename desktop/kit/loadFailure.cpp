/*
 * Puts the failure of a load into words and those words into a label; a caught exception, or a
 * code that holds no error, gives GitError::commandFailed's message.
 */
#include "desktop/kit/loadFailure.h"

#include "desktop/git/gitError.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "glimra/ui/label.h"

namespace vantor::desktop {

std::string loadFailureText(std::exception_ptr error, const std::error_code& code)
{
    if (error || !code)
        return makeGitErrorCode(GitError::commandFailed).message();
    return code.message();
}

std::unique_ptr<glimra::ui::Label> makeLoadFailureLabel(const std::string& failure, float size)
{
    auto label = makeTextLabel(failure, currentPalette()[17], size, false);
    label->setTooltip(failure);
    return label;
}

} // namespace vantor::desktop
