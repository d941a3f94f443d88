#include "desktop/commands/gitCommandLineHandlers.h"

#include "desktop/git/gitOutputParsers.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string_view>

namespace vantor::desktop {

namespace {

constexpr std::size_t maxErrorLines = 10;

void appendLimited(std::string& text, std::string_view line)
{
    if (!text.empty() && std::size_t(std::ranges::count(text, '\n')) + 1 >= maxErrorLines)
        return;
    if (!text.empty())
        text += '\n';
    text += line;
}

bool isRefusedRefLine(std::string_view line)
{
    return trimView(line).starts_with("! [");
}

void takeRefUpdateLine(std::string& errorText, std::string_view line)
{
    if (isGitErrorLine(line))
        appendLimited(errorText, stripGitErrorPrefix(line));
    else if (isRefusedRefLine(line))
        appendLimited(errorText, trimView(line));
}

/** Git's words when a push sent nothing, also when a pre-push hook refused it. */
constexpr std::string_view failedToPushWords = "failed to push some refs";

void keepLast(std::deque<std::string>& lines, std::string line)
{
    lines.push_back(std::move(line));
    if (lines.size() > maxErrorLines)
        lines.pop_front();
}

/** What one push's git wrote, as far as its failure's words need it. */
struct PushWords {
    std::deque<std::string> hookOutput; // the last lines of standard output
    std::deque<std::string> hookErrors; // the last lines of standard error before git's first
    std::string gitsOwn;                 // error lines and refused refs, as takeRefUpdateLine keeps them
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
    return [&progress, &errorText](std::string line) {
        if (const auto percent = parseFetchProgress(line)) {
            if (progress)
                progress(*percent);
            return;
        }
        if (isGitErrorLine(line))
            appendLimited(errorText, stripGitErrorPrefix(line));
    };
}

GitLineHandler makeRefUpdateLineHandler(std::string& errorText)
{
    return [&errorText](std::string line) { takeRefUpdateLine(errorText, line); };
}

PushLineHandlers makePushLineHandlers(bool& authenticationFailed, std::string& errorText)
{
    auto push = std::make_shared<PushWords>();
    auto compose = [push, &errorText] {
        const bool hookRefused = push->failedToPush && !push->refusedRef;
        errorText = hookRefused ? wordsBeforeGitsOwn(push->hookWords(), push->gitsOwn) : push->gitsOwn;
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
