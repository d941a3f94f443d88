#include "desktop/commands/gitCommandLineHandlers.h"

#include "desktop/git/gitOutputParsers.h"

#include <algorithm>
#include <string_view>

namespace vantor::desktop {

namespace {

constexpr int maxErrorLines = 10;

void appendLimited(std::string& text, std::string_view line)
{
    if (!text.empty() && std::ranges::count(text, '\n') + 1 >= maxErrorLines)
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

GitLineHandler makePushLineHandler(bool& authenticationFailed, std::string& errorText)
{
    return [&authenticationFailed, &errorText](std::string line) {
        if (isAuthenticationFailure(line))
            authenticationFailed = true;
        else
            takeRefUpdateLine(errorText, line);
    };
}

} // namespace vantor::desktop
