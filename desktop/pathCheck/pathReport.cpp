/*
 * Gathers what lstat, stat and, when asked, findWorkingTreeTop say about a path, and carries the
 * result between two processes as text. examinePath fills a PathReport, encodePathReport flattens
 * it into fields, and decodePathReport rebuilds it, refusing text that lacks a required field or
 * holds a malformed one. The key names in the encoder and the decoder have to stay the same.
 */
#include "desktop/pathCheck/pathReport.h"

#include "desktop/mainWindow/repositoryFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <map>

namespace vantor::desktop {

namespace {

// errno means something only after a failed call, so a success gives 0 whatever an earlier call
// left there. It has to be read before any other call can change it.
int errorOf(int result) { return result == 0 ? 0 : errno; }

void addField(std::string& text, std::string_view key, std::string_view value)
{
    text.append(key);
    text += '=';
    text.append(value);
    text += '\0';
}

// Takes the whole text or nothing: "13" gives 13, while "", "13x", "-1" and a number too large for
// int give nothing.
std::optional<int> number(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

PathReport examinePath(const std::filesystem::path& path, PathQuestion question)
{
    PathReport report;
    struct stat entry {};
    report.entryError = errorOf(::lstat(path.c_str(), &entry));
    struct stat target {};
    report.targetError = errorOf(::stat(path.c_str(), &target));
    // target is filled in only when stat succeeded, so its mode counts only then.
    report.isDirectory = report.targetError == 0 && S_ISDIR(target.st_mode);
    if (question == PathQuestion::workingTree)
        report.workingTree = findWorkingTreeTop(path);
    return report;
}

std::string_view pathQuestionName(PathQuestion question)
{
    return question == PathQuestion::workingTree ? "working-tree" : "entry";
}

std::optional<PathQuestion> pathQuestionNamed(std::string_view name)
{
    // A new question has to join this list too, or its name is not recognised.
    for (PathQuestion question : { PathQuestion::entry, PathQuestion::workingTree }) {
        if (pathQuestionName(question) == name)
            return question;
    }
    return std::nullopt;
}

std::string encodePathReport(const PathReport& report)
{
    std::string text;
    addField(text, "entry", std::to_string(report.entryError));
    addField(text, "target", std::to_string(report.targetError));
    addField(text, "directory", report.isDirectory ? "1" : "0");
    // With no working tree asked for, neither field is written, and the decoder leaves workingTree
    // empty.
    if (report.workingTree && *report.workingTree)
        addField(text, "top", (*report.workingTree)->string());
    else if (report.workingTree)
        addField(text, "refused", report.workingTree->error());
    return text;
}

std::optional<PathReport> decodePathReport(std::string_view text)
{
    std::map<std::string_view, std::string_view> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        // The first '=' ends the key, so a value may hold more of them: "top=/a=b" gives "top" and
        // "/a=b". A field without any '=' is refused as well, since npos is greater than end.
        const std::size_t equals = text.find('=');
        if (end == std::string_view::npos || equals > end)
            return std::nullopt;
        if (!fields.emplace(text.substr(0, equals), text.substr(equals + 1, end - equals - 1)).second)
            return std::nullopt;
        text.remove_prefix(end + 1);
    }
    const auto field = [&](std::string_view key) -> std::optional<std::string_view> {
        const auto found = fields.find(key);
        return found == fields.end() ? std::nullopt : std::optional(found->second);
    };
    const auto entry = field("entry").and_then(number);
    const auto target = field("target").and_then(number);
    const auto directory = field("directory");
    const auto top = field("top");
    const auto refused = field("refused");
    // A missing directory field differs from both "0" and "1" and so is refused too. Fields with
    // unknown keys are ignored.
    if (!entry || !target || (directory != "0" && directory != "1") || (top && refused))
        return std::nullopt;
    PathReport report { *entry, *target, directory == "1", std::nullopt };
    if (top)
        report.workingTree = std::filesystem::path(*top);
    else if (refused)
        report.workingTree = std::unexpected(std::string(*refused));
    return report;
}

} // namespace vantor::desktop
