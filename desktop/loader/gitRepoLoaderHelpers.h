#pragma once

// Small parsers that turn the output of the repository loader's git queries
// into records. Pure functions: no git runs, no state, any thread.
//
// Paths stay the bytes git stores. Every listing that carries paths is read in
// git's NUL-separated form (-z), so no name is ever quoted, unquoted or
// re-encoded on its way through; a name with a space, a quote, a newline or
// bytes that are not UTF-8 reaches the caller exactly as it is on disk.

#include "desktop/loader/detailInfo.h"
#include "desktop/loader/dirEntry.h"
#include "desktop/loader/refMap.h"
#include "desktop/loader/repoSnapshot.h"
#include "desktop/loader/stashEntry.h"
#include "desktop/loader/workingChanges.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::desktop {

/** A file's added and removed lines; git counts none in a binary file. */
struct LineCounts {
    int added = 0;
    int removed = 0;
    bool binary = false;

    friend bool operator==(const LineCounts&, const LineCounts&) = default;
};

/** The line counts per path. */
using NumstatMap = boost::unordered_flat_map<std::string, LineCounts>;

/**
 * Reads a "--numstat -z" listing: "added\tremoved\tpath\0" per file, or for a
 * rename or copy "added\tremoved\t\0old\0new\0", counted under the new path.
 * The "-" and "-" that git prints for a binary file count 0 and mark it binary.
 * The first record of a path wins; records without two tabs are skipped.
 */
NumstatMap parseNumstat(std::string_view output);

/** The counts of exactly `path`, or 0 and 0. */
LineCounts lookupNumstat(const NumstatMap& map, const std::string& path);

/** Paths whose lines were not counted, a version being too large to read, and the size of their larger version. */
using LargeFileMap = boost::unordered_flat_map<std::string, std::uint64_t>;

/** The line counts of the changes page's two lists (GitRepoLoader::loadWorkingLineCounts). */
struct WorkingLineCounts {
    NumstatMap staged;   // the index against HEAD
    NumstatMap unstaged; // the working tree against the index
    LargeFileMap stagedLarge;   // left out of `staged`
    LargeFileMap unstagedLarge; // left out of `unstaged`
};

/**
 * Gives every record of `changes` its counts: a staged record those of
 * `counts.staged`, an unstaged one (a conflicted path too) those of
 * `counts.unstaged`, each under its path; an untracked path and a path the
 * counts lack get 0 and 0. A path of the large maps gets their size as its
 * largeSize, every other path none.
 */
void applyLineCounts(WorkingChanges& changes, const WorkingLineCounts& counts);

/** Gives `change` the counts, and marks it binary when git counted no lines of it as text. */
void setLineCounts(WorkingFileChange& change, const LineCounts& counts);

/** The counts `changes` carries, keyed as applyLineCounts reads them. */
WorkingLineCounts lineCountsOf(const WorkingChanges& changes);

/**
 * Sets path, directory and fileName of `change` from `path`: directory runs up
 * to and including the last '/', not counting a trailing '/' that marks a
 * folder, which stays on fileName ("docs/img/" gives "docs/" and "img/").
 */
void setChangePath(std::string_view path, WorkingFileChange& change);

/**
 * Appends the direct children of folder `prefix` ("" for the top, else ending
 * in '/') found in one NUL-separated listing. Each path is appended once, the
 * first time any listing of the call reaches it (ls-files prints an unmerged
 * file once per stage), so `seenFolders` (the paths seen, files included) is
 * shared by all listings of one call.
 */
void collectDirChildren(std::string_view listing, const std::string& prefix, bool ignored, bool untracked,
                        std::vector<DirEntry>& out, boost::unordered_flat_set<std::string>& seenFolders);

/** Folders first, then by name without regard to ASCII case, byte by byte. */
void sortDirEntries(std::vector<DirEntry>& entries);

/**
 * Splits a stash's reflog subject "WIP on <branch>: <message>" or
 * "On <branch>: <message>" into branch and message (trimmed). Any other shape
 * gives an empty branch and the whole subject as message.
 */
std::pair<std::string, std::string> parseStashSubject(std::string_view subject);

/** "stash@{n}". */
std::string makeStashRef(int index);

/** The number n of a reflog selector "stash@{n}" (also "refs/stash@{n}"); no value otherwise. */
std::optional<int> parseStashSelector(std::string_view selector);

/**
 * Reads `git stash list --format=%gd%x1f%H%x1f%cI%x1f%gs`. Each entry keeps
 * the number of its own stash@{n}, so an entry that cannot be read never
 * shifts the numbers of the others: acting on a stash by that number always
 * reaches the stash that was shown. An empty subject is a valid entry.
 */
std::vector<StashEntry> parseStashList(std::string_view output);

/** Conflict kind of a porcelain XY pair: UU 1, AU 2, UA 3, DU 4, UD 5, AA 6, DD 7, else 0. */
int classifyConflict(char x, char y);

/** The conflict resolution page's text for a kind; empty outside 1 to 7. */
std::string_view mergeConflictKindText(int kind);

/**
 * The conflict-marker-size that `git check-attr -z conflict-marker-size -- <path>`
 * reports ("path\0attribute\0value\0"), read as git's merge reads it: a
 * positive decimal number, else (unspecified, set, unset, anything else) 7.
 */
int parseConflictMarkerSize(std::string_view checkAttrOutput);

/** True for the XY pairs git uses for an unmerged path. */
bool isUnmerged(char x, char y);

/** One record of `git ls-files -s -z` (also -u, --resolve-undo): an entry of the index at one stage. */
struct StagedEntry {
    std::string id;   // the blob
    int stage = 0;    // 0 merged; 1 base, 2 ours, 3 theirs
    std::string path; // as git stores it
};

/** Reads "<mode> <id> <stage>\t<path>\0" records; a record of another shape is skipped. */
std::vector<StagedEntry> parseStagedEntries(std::string_view output);

/** One entry of `git status --porcelain -z`. */
struct StatusEntry {
    char x = ' ';         // index side
    char y = ' ';         // working-tree side
    std::string path;     // the new path of a rename or copy
    std::string origPath; // the source of a rename or copy
};

/**
 * Reads `git status --porcelain -z`: "XY path\0", and for a rename or copy
 * "XY new\0old\0". Entries too short to hold a path are skipped.
 */
std::vector<StatusEntry> parseStatusEntries(std::string_view output);

/**
 * The branch a "## " header of `git status --porcelain --branch` names:
 * "## main...origin/main [ahead 1]" and "## No commits yet on main" name
 * main; "## HEAD (no branch)", a detached HEAD, gives "HEAD", the name the
 * repository's snapshot gives it; nullopt for no header.
 */
std::optional<std::string> parseStatusBranchHeader(std::string_view header);

/** One entry of a "--name-status -z" listing. */
struct NameStatusEntry {
    std::string status;  // git's code, such as "M" or "R100"
    std::string path;    // the new path of a rename or copy
    std::string oldPath; // the source of a rename or copy
};

/** Reads a "--name-status -z" listing: "code\0path\0", renames and copies "code\0old\0new\0". */
std::vector<NameStatusEntry> parseNameStatus(std::string_view output);

/** One record of a "--raw -z --no-abbrev" listing (git diff, diff-files, show). */
struct RawChange {
    std::string oldMode; // "100644"; "000000" where the side has no file
    std::string newMode;
    std::string oldId;   // the side's object; all zeros where it has none, or where it is the working tree
    std::string newId;
    std::string status;  // git's code, such as "M" or "R100"
    std::string path;    // the new path of a rename or copy
    std::string oldPath; // the source of a rename or copy
};

/**
 * Reads a "--raw -z" listing: ":oldMode newMode oldId newId code\0path\0",
 * renames and copies "…code\0old\0new\0". Records of another shape are skipped.
 */
std::vector<RawChange> parseRawChanges(std::string_view output);

/** A mode of a file git reads as bytes: a regular file or a symbolic link (not a submodule, not a folder). */
bool isBlobMode(std::string_view mode);

/** An object id of a raw listing that names an object: not all zeros. */
bool namesObject(std::string_view id);

/** Bytes of pathspecs one git run is given: well within the least room Linux gives a command line (128 KiB). */
inline constexpr std::size_t pathspecBytesPerRun = 64 * 1024;

/**
 * The runs of `args` (a git command and its options, maybe ending in "--")
 * that together read every path of `changes`, a listing of what `args` lists,
 * but `leftOut`. `args` alone when none is left out. Else, when the
 * exclusions fit pathspecBytesPerRun, one run leaving each out by a literal
 * exclusion pathspec after "--", the loader's literal pathspecs switched off
 * for the run so that git reads the exclusions. Else runs naming the paths
 * to read after "--" (the loader's pathspecs are literal), as many in each as
 * fit pathspecBytesPerRun, a rename's or copy's two paths in one; none when
 * every path is left out. A change one of whose paths is left out is left out.
 */
std::vector<std::vector<std::string>> runsLeavingOut(std::vector<std::string> args, const std::vector<RawChange>& changes,
                                                     const std::vector<std::string>& leftOut);

/**
 * The one run of runsLeavingOut that leaves out `leftOut` by exclusion
 * pathspecs (`args` alone when none is left out); no value when the
 * exclusions do not fit pathspecBytesPerRun.
 */
std::optional<std::vector<std::string>> runExcluding(std::vector<std::string> args, const std::vector<std::string>& leftOut);

/**
 * `changes`, a listing without rename detection, where a rename of
 * `renames` (a listing of the same diff with it) found its source as a
 * deletion and its target as an addition: that rename's record in place of
 * the two, as runsLeavingOut keeps a rename's paths in one run. A rename
 * with a path in `leftOut` stays the two records, whose other path git then
 * reads alone, as it does when the exclusions leave the one out.
 */
std::vector<RawChange> withRenamesPaired(const std::vector<RawChange>& changes, const std::vector<RawChange>& renames,
                                         const std::vector<std::string>& leftOut);

/**
 * The way git writes a path in diff headers with core.quotePath off: as it is,
 * unless it holds a control byte, '"' or '\\', in which case it is wrapped in
 * double quotes with C escapes.
 */
std::string quoteCStyle(std::string_view path);

/**
 * Gives each file of a commit the first 40 lines of its part of the patch
 * (`git -c core.quotePath=false show --first-parent` output), without the
 * header lines of a section. Sections are matched to files by the "b/" path in
 * their "diff --git" line, so a file that git prints in two sections (a type
 * change) gets both; `paths` holds each file's full new path.
 */
void attachPatchExcerpts(std::string_view patch, std::vector<FileChange>& files, const std::vector<std::string>& paths);

/** The version after "git version " up to the next space or line end; no value without it. */
std::optional<std::string> parseGitVersion(std::string_view output);

/**
 * Reads `for-each-ref --format=%(HEAD)\t%(refname)\t%(upstream)\t%(upstream:track) refs/heads`
 * into branches, in git's order. Full names are read and shortened here:
 * git's own short form turns "dup" into "heads/dup" when a tag shares the name.
 */
std::vector<BranchInfo> parseBranches(std::string_view output);

/** "refs/heads/x" and "refs/remotes/x" without their prefix, "refs/tags/x" as "x"; other names unchanged. */
std::string shortRefName(std::string_view fullName);

/** A ref and the object it stands for: its own, or for an annotated tag the object the tag points at. */
struct RefTarget {
    std::string name; // full: "refs/tags/v1"
    PartialSHA1 id;
    std::string type; // "commit", "tag" (a tag of a tag), "tree", "blob"; "other" once a tag of a tag ends elsewhere
};

/**
 * Reads `for-each-ref --format=%(objectname) %(objecttype) <peeled id or -> <peeled type or -> %(refname)`,
 * in git's order; lines without a name or an id are skipped.
 */
std::vector<RefTarget> parseRefTargets(std::string_view output);

/** The refs whose target is a commit, grouped by it; a ref standing for anything else adds nothing. */
RefMap groupRefsByCommit(const std::vector<RefTarget>& refs);

/** parseRefTargets, then groupRefsByCommit: a tag of a tag counts for nothing until peeled further. */
RefMap parseRefMap(std::string_view output);

/**
 * Reads `show-ref -d`: every ref under the object it names, an annotated tag
 * under the object its "^{}" line names (peeled through tags of tags).
 */
RefMap parseRefLabels(std::string_view output);

/**
 * Decides the operation in progress from the marker files of a git folder.
 * Throws std::filesystem::filesystem_error on errors other than "not found".
 */
std::optional<SequencerState> detectSequencerState(const std::filesystem::path& gitDir);

/**
 * Confines a path given relative to the working tree: no absolute path, no
 * ".." component, and (when it exists) no symbolic link leading outside
 * `workTree`. Returns the full path, or no value for a path that escapes.
 */
std::optional<std::filesystem::path> confineToWorkTree(const std::filesystem::path& workTree, std::string_view relativePath);

} // namespace vantor::desktop
