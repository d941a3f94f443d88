#include "desktop/commands/gitCommandLineHandlers.h"

#include "desktop/git/errorLineIntake.h"
#include "desktop/git/firstAndLastLines.h"
#include "desktop/git/gitOutputParsers.h"

#include <memory>
#include <optional>
#include <string_view>

namespace vantor::desktop {

namespace {

bool isRefusedRefLine(std::string_view line)
{
    return trimView(line).starts_with("! [");
}

/** What the words keep of an error line or a refused ref; nothing for another line. */
std::optional<std::string> refUpdateWords(std::string_view line)
{
    if (isGitErrorLine(line))
        return stripGitErrorPrefix(line);
    if (isRefusedRefLine(line))
        return std::string(trimView(line));
    return std::nullopt;
}

/**
 * A line the server wrote, which git passes on after "remote: " (a hook that
 * refused says why there), without the blanks git pads it with; nothing for
 * another line, the server's progress and one it left blank.
 */
std::optional<std::string> serversLine(std::string_view line)
{
    constexpr std::string_view remote = "remote: ";
    if (!line.starts_with(remote) || isGitProgressOrHintLine(line))
        return std::nullopt;
    const std::string_view said = line.substr(remote.size());
    const std::size_t end = said.find_last_not_of(" \t");
    if (end == std::string_view::npos)
        return std::nullopt;
    return std::string(remote) + std::string(said.substr(0, end + 1));
}

/** Git's words when a push sent nothing, also when a pre-push hook refused it. */
constexpr std::string_view failedToPushWords = "failed to push some refs";

/** What one push's git wrote, as far as its failure's words need it. */
struct PushWords {
    FirstAndLastLines hookOutput;  // standard output
    FirstAndLastLines hookErrors;  // the lines of standard error before git's first that are not the server's
    FirstAndLastLines gitsOwn;     // error lines and refused refs, as refUpdateWords keeps them
    FirstAndLastLines serverWords; // the "remote: " lines
    ErrorLineIntake outputIntake;
    ErrorLineIntake errorsIntake;
    bool spoke = false; // git has written an error line or a refused ref
    bool refusedRef = false;
    bool failedToPush = false;

    /** The part of the words `line` goes to, as it is to read there; null for a line left out. */
    FirstAndLastLines* partFor(ErrorLine& line)
    {
        if (auto words = refUpdateWords(line.text)) {
            spoke = true;
            refusedRef = refusedRef || isRefusedRefLine(line.text);
            failedToPush = failedToPush || words->find(failedToPushWords) != std::string::npos;
            line.text = std::move(*words);
            return &gitsOwn;
        }
        if (auto words = serversLine(line.text)) {
            line.text = std::move(*words);
            return &serverWords;
        }
        return !spoke && !isGitProgressOrHintLine(line.text) ? &hookErrors : nullptr;
    }

    std::string words() const
    {
        // A push that failed refusing no ref was refused by its pre-push hook: its words come first.
        if (failedToPush && !refusedRef)
            return fittedWords({ &hookOutput, &hookErrors, &gitsOwn, &serverWords });
        return fittedWords({ &gitsOwn, &serverWords });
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
        if (auto words = refUpdateWords(line)) {
            lines->add(std::move(*words));
            errorText = lines->text();
        }
    };
}

PushLineHandlers makePushLineHandlers(bool& authenticationFailed, std::string& errorText)
{
    auto push = std::make_shared<PushWords>();
    GitLineHandler output = [push, &errorText](std::string line) {
        push->outputIntake.take(ErrorLine(std::move(line)), &push->hookOutput);
        errorText = push->words();
    };
    ErrorLineHandler errors = [push, &errorText, &authenticationFailed](ErrorLine line) {
        if (isAuthenticationFailure(line.text)) {
            authenticationFailed = true;
            return;
        }
        FirstAndLastLines* part = push->partFor(line);
        push->errorsIntake.take(std::move(line), part);
        errorText = push->words();
    };
    return { std::move(output), std::move(errors) };
}

} // namespace vantor::desktop
