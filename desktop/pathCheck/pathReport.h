#pragma once

// What the path check program (vantor-path-check) finds out about one path,
// and the form in which it hands that to the client: the program examines,
// the client decodes. Both sides build from this file, so they agree.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::desktop {

/** What a check asks about a path. */
enum class PathQuestion {
    entry,       // what stands there
    workingTree, // that, and which working tree holds it
};

/** What the file system said about one path. */
struct PathReport {
    int entryError = 0;       // lstat's errno: 0 when anything stands there (a link too, even one that leads nowhere)
    int targetError = 0;      // stat's errno, links followed: 0 when it leads to something
    bool isDirectory = false; // links followed
    // PathQuestion::workingTree only: the top folder of the working tree that
    // holds the path, or why none does, as findWorkingTreeTop says it.
    std::optional<std::expected<std::filesystem::path, std::string>> workingTree;

    bool operator==(const PathReport&) const = default;
};

/** Asks the file system; runs in the path check program, where a hung share may hold it for ever. */
PathReport examinePath(const std::filesystem::path& path, PathQuestion question);

/** The question as the program's first argument takes it: "entry" or "working-tree". */
std::string_view pathQuestionName(PathQuestion question);
std::optional<PathQuestion> pathQuestionNamed(std::string_view name);

/** "key=value" fields, each ended by a NUL: no path or reason can break them. */
std::string encodePathReport(const PathReport& report);
/** The report encodePathReport wrote; nothing for anything else. */
std::optional<PathReport> decodePathReport(std::string_view text);

} // namespace vantor::desktop
