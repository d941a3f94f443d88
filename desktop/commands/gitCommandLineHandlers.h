#pragma once

#include "desktop/git/errorLine.h"

#include <functional>
#include <string>

namespace vantor::desktop {

/**
 * Line handlers shared by the commands that talk to a remote. Both keep their
 * state in the caller's variables, which must outlive the git run; the runner
 * calls a handler on one thread, one line at a time.
 */

using GitLineHandler = std::function<void(std::string)>;

/**
 * Fetch and pull: a receiving or resolving percentage goes to `progress` (when
 * it is set) and nowhere else; the error lines, prefix removed, make
 * `errorText`: the first and the last, ten lines at most (FirstAndLastLines).
 * Not only the last: git ends a failed fetch with "could not fetch origin",
 * and the cause comes before it.
 */
GitLineHandler makeFetchLineHandler(const std::function<void(int)>& progress, std::string& errorText);

/**
 * Updates of refs from or to a remote: the error lines, and the refs git
 * refused (" ! [rejected] …", which git prints without an error prefix), make
 * `errorText`: the first and the last, ten lines at most (FirstAndLastLines).
 */
GitLineHandler makeRefUpdateLineHandler(std::string& errorText);

/** The handlers of one push's run: `output` for git's standard output, `errors` for its standard error. */
struct PushLineHandlers {
    GitLineHandler output;
    ErrorLineHandler errors;
};

/**
 * Push and remote deletion: a line that tells of an authentication failure
 * sets `authenticationFailed` and is not used otherwise; the other error
 * lines, and the refs git refused (" ! [rejected] …"), make `errorText` as
 * for a ref update, so "failed to push some refs" comes with its reason,
 * followed by the last lines the server wrote ("remote: …"): where its
 * pre-receive hook refused, git says only "pre-receive hook declined", and
 * the hook says why there. Where git failed to push and refused no ref, a
 * pre-push hook refused: what it wrote comes first, its standard output
 * (which git passes on as its own, and prints nothing else there) ahead of
 * what it wrote on standard error before git's error line. Of each only the
 * first and the last lines are kept (fittedWords).
 */
PushLineHandlers makePushLineHandlers(bool& authenticationFailed, std::string& errorText);

} // namespace vantor::desktop
