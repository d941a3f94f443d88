/*
 * Locates the path check program beside the running executable and puts questions to it over a
 * channel, turning its raw output into a PathReport or a reason why there is none.
 */
#include "desktop/pathCheck/pathCheckQuestion.h"

#include "foundation/applicationPaths.h"

namespace vantor::desktop {

std::filesystem::path pathCheckProgramPath()
{
    auto executable = vantor::executablePath();
    return executable.empty() ? std::filesystem::path() : executable.parent_path() / "vantor-path-check";
}

void askAboutPath(vantor::PathCheckChannel& channel, PathQuestion question, const std::filesystem::path& path,
                  std::function<void(std::expected<PathReport, std::string>)> answer)
{
    // The question's name comes first and the path second, as the program reads its arguments:
    // "working-tree", then "/a/b".
    channel.ask(path, { std::string(pathQuestionName(question)), path.string() },
                [answer = std::move(answer)](std::expected<std::string, std::string> output) {
                    if (!output)
                        return answer(std::unexpected(std::move(output.error())));
                    // Output that arrived may still be malformed, so it counts as a report only
                    // once it decodes in full.
                    auto report = decodePathReport(*output);
                    if (!report)
                        return answer(std::unexpected(std::string("the path check gave an answer that cannot be read")));
                    answer(std::move(*report));
                });
}

} // namespace vantor::desktop
