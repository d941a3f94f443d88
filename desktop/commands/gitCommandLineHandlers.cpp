#include "desktop/commands/gitCommandLineHandlers.h"

#include "desktop/git/firstAndLastLines.h"
#include "desktop/git/gitOutputParsers.h"

#include <deque>
#include <memory>
#include <string_view>

namespace vantor::desktop {

namespace {

bool isRefusedRefLine(std::string_view line)
{
    return trimView(line).starts_with("! [");
}

/** False for a line that is neither an error line nor a refused ref, which `lines` does not take. */
bool takeRefUpdateLine(FirstAndLastLines& lines, std::string_view line)
{
    if (isGitErrorLine(line))
        lines.add(stripGitErrorPrefix(line));
    else if (isRefusedRefLine(line))
        lines.add(std::string(trimView(line)));
    else
        return false;
    return true;
}

/** Git's words when a push sent nothing, also when a pre-push hook refused it. */
constexpr std::string_view failedToPushWords = "failed to push some refs";

void keepLast(std::deque<std::string>& lines, std::string line)
{
    lines.push_back(std::move(line));
    if (lines.size() > FirstAndLastLines::maxLines)
        lines.pop_front();
}

/** What one push's git wrote, as far as its failure's words need it. */
struct PushWords {
    std::deque<std::string> hookOutput; // the last lines of standard output
    std::deque<std::string> hookErrors; // the last lines of standard error before git's first
    FirstAndLastLines gitsOwn;           // error lines and refused refs, as takeRefUpdateLine keeps them
    bool spoke = false;                  // git has written an error line or a refused ref
    bool refusedRef = false;
    bool failedToPush = false;

    std::deque<std::string> hookWords() const
    {
        std::deque<std::string> words = hookOutput;
        words.insert(words.end(), hookErrors.begin(), hookErrors.end());
        return words;
    }
};

} // namespace

GitLineHandler makeFetchLineHandler(const std::function<void(int)>& progress, std::string& errorText)
{
    return [&progress, &errorText, lines = std::make_shared<FirstAndLastLines>()](std::string line) {
        if (const auto percent = parseFetchProgress(line)) {
            if (progress)
                progress(*percent);
            return;
        }
        if (!isGitErrorLine(line))
            return;
        lines->add(stripGitErrorPrefix(line));
        errorText = lines->text();
    };
}

GitLineHandler makeRefUpdateLineHandler(std::string& errorText)
{
    return [&errorText, lines = std::make_shared<FirstAndLastLines>()](std::string line) {
        if (takeRefUpdateLine(*lines, line))
            errorText = lines->text();
    };
}

PushLineHandlers makePushLineHandlers(bool& authenticationFailed, std::string& errorText)
{
    auto push = std::make_shared<PushWords>();
    auto compose = [push, &errorText] {
        const bool hookRefused = push->failedToPush && !push->refusedRef;
        errorText = hookRefused ? wordsBeforeGitsOwn(push->hookWords(), push->gitsOwn.text()) : push->gitsOwn.text();
    };
    GitLineHandler output = [push, compose](std::string line) {
        keepLast(push->hookOutput, std::move(line));
        compose();
    };
    GitLineHandler errors = [push, compose, &authenticationFailed](std::string line) {
        if (isAuthenticationFailure(line)) {
            authenticationFailed = true;
            return;
        }
        const bool gitsLine = isGitErrorLine(line) || isRefusedRefLine(line);
        push->refusedRef = push->refusedRef || isRefusedRefLine(line);
        push->failedToPush = push->failedToPush
                             || (isGitErrorLine(line) && line.find(failedToPushWords) != std::string::npos);
        if (gitsLine) {
            push->spoke = true;
            takeRefUpdateLine(push->gitsOwn, line);
        } else if (!push->spoke && !isGitProgressOrHintLine(line)) {
            keepLast(push->hookErrors, std::move(line));
        }
        compose();
    };
    return { std::move(output), std::move(errors) };
}

} // namespace vantor::desktop
