/*
 * Turns what git prints into the loader's records (line counts, status entries, stashes,
 * conflicts, refs, raw diff records) and builds argument lists for git runs that leave chosen
 * paths out. The functions keep no state between calls, and the list parsers cut their input at
 * NULs or line ends and pass over records they cannot read instead of failing. Raw changes can be
 * fed back into runsLeavingOut to name paths for further runs, and withRenamesPaired folds
 * separately found renames into such a list. Line counts travel in maps keyed by path, which
 * applyLineCounts writes onto the working changes and lineCountsOf reads back. Ref listings become
 * a map from commit to labels. Only detectSequencerState and confineToWorkTree ask the file
 * system.
 */
#include "desktop/loader/gitRepoLoaderHelpers.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/patchExcerpts.h"
#include "common/regularFile.h"
#include "glimra/common/logging.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace vantor::desktop {

namespace {

/** Cuts NUL-separated output into its fields; only a trailing empty field is dropped. */
std::vector<std::string_view> nulFields(std::string_view output)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // A final NUL leaves start equal to the size and ends the loop, so "a\0b\0" gives two fields,
    // while "a\0\0b" gives three with an empty one in the middle. Callers that count fields after
    // a record rely on those inner empties.
    while (start < output.size()) {
        std::size_t end = output.find('\0', start);
        if (end == std::string_view::npos)
            end = output.size();
        fields.push_back(output.substr(start, end - start));
        // Without a closing NUL, end is the size, so start lands one past it and the loop still
        // stops; the unterminated last field has been kept.
        start = end + 1;
    }
    return fields;
}

/** Cuts at every `separator`, keeping empty pieces. */
std::vector<std::string_view> fieldsKeepingEmpty(std::string_view text, char separator, std::size_t maxFields)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Stops one short of maxFields so that the last field takes the rest, separators included:
    // "a,b,c,d" cut at ',' with a maximum of 3 gives "a", "b" and "c,d".
    while (fields.size() + 1 < maxFields) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            break;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

// These two codes are the ones git follows with a second path, so a parser that misses one would
// read that path as the next record.
bool isRenameOrCopy(char code) { return code == 'R' || code == 'C'; }

} // namespace

// Reads records of the form "added TAB removed TAB path", each ended by a NUL. The map is keyed by
// the new path of a rename or copy, so a lookup by a change's current path finds it.
NumstatMap parseNumstat(std::string_view output)
{
    NumstatMap map;
    std::vector<std::string_view> fields = nulFields(output);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string_view record = fields[i];
        // Leading line feeds come from a commit header that "show" may print before the listing.
        while (!record.empty() && record.front() == '\n')
            record.remove_prefix(1);
        std::size_t firstTab = record.find('\t');
        std::size_t secondTab = firstTab == std::string_view::npos ? firstTab : record.find('\t', firstTab + 1);
        // Two tabs are what marks a count record; other fields, such as a commit header, are
        // passed over.
        if (secondTab == std::string_view::npos)
            continue;
        const std::string_view added = record.substr(0, firstTab);
        const std::string_view removed = record.substr(firstTab + 1, secondTab - firstTab - 1);
        // git writes "-" for both counts of a binary file, so the flag comes from the text and not
        // from the numbers.
        const LineCounts counts{parseIntOrZero(added), parseIntOrZero(removed), added == "-" && removed == "-"};
        std::string_view path = record.substr(secondTab + 1);
        if (path.empty()) {
            // A rename or copy: the old and the new path follow as fields of their own.
            if (i + 2 >= fields.size())
                break;
            // For "5 TAB 2 TAB", "old.c", "new.c" at fields 0, 1 and 2, the counts go to "new.c"
            // and i moves to 2; the loop's own step then reaches the next record at 3. Without the
            // skip, both paths would be read as records.
            path = fields[i + 2];
            i += 2;
        }
        // emplace does not overwrite: if a path is listed twice, the first counts stay.
        map.emplace(std::string(path), counts);
    }
    return map;
}

// A path that is not in the map gives a default LineCounts, so the caller cannot tell "not listed"
// from a listed entry with those same values.
LineCounts lookupNumstat(const NumstatMap& map, const std::string& path)
{
    auto found = map.find(path);
    return found == map.end() ? LineCounts{} : found->second;
}

void setLineCounts(WorkingFileChange& change, const LineCounts& counts)
{
    change.added = counts.added;
    change.removed = counts.removed;
    change.binary = counts.binary;
}

namespace {

std::optional<std::uint64_t> lookupLarge(const LargeFileMap& map, const std::string& path)
{
    auto found = map.find(path);
    return found == map.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

// Overwrites the counts and large size of every change, also where the maps hold nothing for its
// path, so no values from an earlier load survive. Staged and unstaged changes use separate maps
// because one path can be in both lists with different counts.
void applyLineCounts(WorkingChanges& changes, const WorkingLineCounts& counts)
{
    for (WorkingFileChange& change : changes.staged) {
        setLineCounts(change, lookupNumstat(counts.staged, change.path));
        change.largeSize = lookupLarge(counts.stagedLarge, change.path);
    }
    for (WorkingFileChange& change : changes.unstaged) {
        // Untracked files are reset without a lookup, so an entry under the same path can never
        // give them counts.
        setLineCounts(change, change.untracked ? LineCounts{} : lookupNumstat(counts.unstaged, change.path));
        change.largeSize = change.untracked ? std::nullopt : lookupLarge(counts.unstagedLarge, change.path);
    }
}

// The reverse of applyLineCounts: the maps it returns can be applied to another WorkingChanges
// with the same paths. Untracked files are left out, since applyLineCounts would not look them up.
WorkingLineCounts lineCountsOf(const WorkingChanges& changes)
{
    WorkingLineCounts counts;
    for (const WorkingFileChange& change : changes.staged) {
        counts.staged.emplace(change.path, LineCounts{change.added, change.removed, change.binary});
        if (change.largeSize)
            counts.stagedLarge.emplace(change.path, *change.largeSize);
    }
    for (const WorkingFileChange& change : changes.unstaged) {
        if (change.untracked)
            continue;
        counts.unstaged.emplace(change.path, LineCounts{change.added, change.removed, change.binary});
        if (change.largeSize)
            counts.unstagedLarge.emplace(change.path, *change.largeSize);
    }
    return counts;
}

// Splits a path for display, keeping the slash on the folder part: "src/ui/a.cpp" gives directory
// "src/ui/" and name "a.cpp". A folder keeps its own slash too: "build/out/" gives "build/" and
// "out/".
void setChangePath(std::string_view path, WorkingFileChange& change)
{
    change.path = std::string(path);
    if (path.empty()) {
        change.fileName.clear();
        return;
    }
    if (path == "/") {
        change.fileName = "/";
        return;
    }
    bool isFolder = path.back() == '/';
    // The closing slash is cut before the search for the last one; otherwise a folder would be
    // split at its own end and its name would be just "/".
    std::string_view name = isFolder ? path.substr(0, path.size() - 1) : path;
    std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) {
        change.directory = std::string(name.substr(0, slash + 1));
        name.remove_prefix(slash + 1);
    }
    change.fileName = std::string(name);
    if (isFolder)
        change.fileName += '/';
}

// Reduces a listing of full paths to the direct children of one folder. The prefix must be empty
// or end in '/'. With "src/", the path "src/a.cpp" gives the file "a.cpp", and "src/ui/x.cpp" and
// "src/ui/y.cpp" together give one folder "ui/". The caller can pass the same seenFolders to
// several calls: a child keeps the ignored and untracked flags of the call that met it first.
void collectDirChildren(std::string_view listing, const std::string& prefix, bool ignored, bool untracked,
                        std::vector<DirEntry>& out, boost::unordered_flat_set<std::string>& seenFolders)
{
    for (std::string_view entry : nulFields(listing)) {
        // The size test also drops an entry equal to the prefix, which is the folder itself and
        // would become a child with an empty name.
        if (entry.size() <= prefix.size() || !entry.starts_with(prefix))
            continue;
        std::string_view rest = entry.substr(prefix.size());
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            // An unmerged path is listed once per stage by ls-files: keep its first line.
            if (seenFolders.insert(std::string(entry)).second)
                out.push_back({std::string(entry), std::string(rest), false, ignored, untracked});
            continue;
        }
        // The slash stays in the folder's name and path, so a file "ui" and a folder "ui/" are
        // different keys in seenFolders, which holds both kinds.
        std::string name(rest.substr(0, slash + 1));
        std::string path = prefix + name;
        if (seenFolders.insert(path).second)
            out.push_back({std::move(path), std::move(name), true, ignored, untracked});
    }
}

// Folders come before files, and names are compared byte by byte without regard to ASCII case.
// Names that differ only in case count as equal, and std::sort promises no order between equals.
void sortDirEntries(std::vector<DirEntry>& entries)
{
    // The cast is needed because tolower is undefined for negative values, which bytes of UTF-8
    // names are where char is signed.
    auto lowered = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    std::sort(entries.begin(), entries.end(), [&](const DirEntry& a, const DirEntry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [&](char l, char r) { return lowered(l) < lowered(r); });
    });
}

// Returns branch and message. "WIP on main: 1a2b Fix" gives "main" and "1a2b Fix", and "On main:
// try" gives "main" and "try". A subject of another shape comes back whole as the message, with an
// empty branch.
std::pair<std::string, std::string> parseStashSubject(std::string_view subject)
{
    std::string_view rest;
    if (subject.size() >= 9 && subject.starts_with("WIP on "))
        rest = subject.substr(7);
    else if (subject.size() >= 5 && subject.starts_with("On "))
        rest = subject.substr(3);
    else
        return {std::string(), std::string(subject)};
    // The first ": " is the right place to cut: a branch name can hold neither a colon nor a
    // space, while the message may hold more of these.
    std::size_t colon = rest.find(": ");
    if (colon == std::string_view::npos)
        return {std::string(), std::string(subject)};
    return {std::string(rest.substr(0, colon)), std::string(trimView(rest.substr(colon + 2)))};
}

std::string makeStashRef(int index)
{
    return "stash@{" + std::to_string(index) + "}";
}

// Takes the number out of a selector: in "stash@{12}" the "@{" is at 5 and the size is 10, so two
// characters are read from 7, giving 12. A selector with a date between the braces gives no value.
std::optional<int> parseStashSelector(std::string_view selector)
{
    std::size_t open = selector.rfind("@{");
    if (open == std::string_view::npos || !selector.ends_with('}'))
        return std::nullopt;
    std::string_view digits = selector.substr(open + 2, selector.size() - open - 3);
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops quietly at the first character that is no digit and accepts a minus sign,
    // so the end of the text and the sign are checked here; a number too large for int comes back
    // as an error.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || value < 0)
        return std::nullopt;
    return value;
}

std::vector<StashEntry> parseStashList(std::string_view output)
{
    std::vector<StashEntry> entries;
    for (const std::string& line : splitLines(output)) {
        // The order is selector, hash, date, subject. The limit of 4 leaves any further separator
        // inside the subject instead of making the line unreadable.
        std::vector<std::string_view> fields = fieldsKeepingEmpty(line, '\x1f', 4);
        std::optional<int> index = fields.size() == 4 ? parseStashSelector(trimView(fields[0])) : std::nullopt;
        if (!index) {
            glimra::logWarning() << "gitRepoLoader: skipping unreadable stash list line: " << sanitizeUtf8(line);
            continue;
        }
        auto [branch, message] = parseStashSubject(trimView(fields[3]));
        StashEntry entry;
        entry.index = *index;
        // Built from the number and not copied from the line, so the ref has the same form even if
        // git printed a longer name before "@{".
        entry.ref = makeStashRef(*index);
        entry.message = sanitizeUtf8(message);
        entry.branch = sanitizeUtf8(branch);
        entry.hash = std::string(trimView(fields[1]));
        entry.date = std::string(trimView(fields[2]));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Maps the two status letters of an unmerged path to a number from 1 to 7, with 0 for any other
// pair. x is our side and y theirs, so 'A','U' is 2 and 'U','A' is 3. The numbers index the texts
// in mergeConflictKindText, so both tables must change together.
int classifyConflict(char x, char y)
{
    struct Pair { char x, y; int kind; };
    static constexpr Pair pairs[] = {
        {'U', 'U', 1}, {'A', 'U', 2}, {'U', 'A', 3}, {'D', 'U', 4}, {'U', 'D', 5}, {'A', 'A', 6}, {'D', 'D', 7},
    };
    for (const Pair& pair : pairs)
        if (pair.x == x && pair.y == y)
            return pair.kind;
    return 0;
}

std::string_view mergeConflictKindText(int kind)
{
    static constexpr std::string_view texts[] = {
        "Modified on both sides",
        "Added by us",
        "Added by them",
        "Deleted by us (modified by them)",
        "Deleted by them (modified by us)",
        "Added on both sides",
        "Deleted on both sides",
    };
    // Kinds start at 1 and the table at 0, hence the step down; 0 and any other number outside the
    // range give an empty text.
    return kind >= 1 && kind <= 7 ? texts[kind - 1] : std::string_view();
}

// Reads the first record of NUL-separated check-attr output, which is path, attribute name, value.
// Values that are words, such as "unspecified", are no number and lead to the default.
int parseConflictMarkerSize(std::string_view checkAttrOutput)
{
    constexpr int defaultSize = 7;
    const std::vector<std::string_view> fields = nulFields(checkAttrOutput);
    if (fields.size() < 3)
        return defaultSize;
    // git takes atoi of the value: leading blanks and a sign, then digits; what follows them does not count.
    std::string_view value = fields[2];
    // For a value of blanks only, the search returns npos; the minimum turns that into the full
    // length and leaves an empty value, where npos itself would be past the end.
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    if (value.starts_with('+'))
        value.remove_prefix(1);
    int size = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    // "12abc" gives 12. No digits, a number too large for int, zero and negatives give the
    // default, so callers get a size of at least 1.
    if (error != std::errc() || end == value.data() || size <= 0)
        return defaultSize;
    return size;
}

// Wider than classifyConflict: any pair with a 'U' counts here, even one that the table there does
// not list and answers with 0.
bool isUnmerged(char x, char y)
{
    return x == 'U' || y == 'U' || (x == 'A' && y == 'A') || (x == 'D' && y == 'D');
}

// A path in conflict yields one entry per stage, so callers must expect the same path up to three
// times. Stage 0 is an ordinary, merged entry. The mode is read past and not kept.
std::vector<StagedEntry> parseStagedEntries(std::string_view output)
{
    std::vector<StagedEntry> entries;
    while (!output.empty()) {
        const std::size_t end = output.find('\0');
        const std::string_view record = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        // "<mode> <id> <stage>\t<path>"; the path may hold blanks and tabs of its own.
        const std::size_t tab = record.find('\t');
        const std::string_view meta = record.substr(0, tab);
        const std::size_t firstSpace = meta.find(' ');
        const std::size_t lastSpace = meta.rfind(' ');
        // If only one space is found, both searches return the same position, and there is no id
        // between them to cut out.
        if (tab == std::string_view::npos || firstSpace == std::string_view::npos || lastSpace <= firstSpace)
            continue;
        const std::string_view stage = meta.substr(lastSpace + 1);
        if (stage.size() != 1 || stage[0] < '0' || stage[0] > '3')
            continue;
        // For "100644 1a2b 2" the spaces are at 6 and 11, so the id is the four characters from 7
        // and the stage is 2.
        entries.push_back({ std::string(meta.substr(firstSpace + 1, lastSpace - firstSpace - 1)), stage[0] - '0',
            std::string(record.substr(tab + 1)) });
    }
    return entries;
}

// Reads fields of two code letters, a space and a path. A "## " branch header must be taken off
// beforehand: it is long enough to pass as an entry with '#' for both codes.
std::vector<StatusEntry> parseStatusEntries(std::string_view output)
{
    std::vector<StatusEntry> entries;
    std::vector<std::string_view> fields = nulFields(output);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string_view field = fields[i];
        // Two codes, a space and at least one character of path make 4; anything shorter would
        // also put the indexing below out of range.
        if (field.size() < 4)
            continue;
        StatusEntry entry{field[0], field[1], std::string(field.substr(3)), {}};
        // Here the new path stands in the record and the original follows, the opposite of
        // parseNameStatus: "R  new.c" and then "old.c". If the second field is missing, the entry
        // is kept with an empty origPath.
        if ((isRenameOrCopy(entry.x) || isRenameOrCopy(entry.y)) && i + 1 < fields.size())
            entry.origPath = std::string(fields[++i]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Takes the branch name from the header of a short status: "## main...origin/main [ahead 1]" gives
// "main". A line that does not start with "## " gives no value.
std::optional<std::string> parseStatusBranchHeader(std::string_view header)
{
    if (!header.starts_with("## "))
        return std::nullopt;
    header.remove_prefix(3);
    // Tested before the cut at the first space, which would make "No" the branch of a repository
    // without commits.
    for (std::string_view unborn : { "No commits yet on ", "Initial commit on " }) {
        if (header.starts_with(unborn))
            return std::string(header.substr(unborn.size()));
    }
    if (header.starts_with("HEAD (no branch)"))
        return std::string("HEAD"); // as the repository's snapshot names a detached HEAD
    // A branch name holds neither ".." nor a space: what follows is the upstream and the counts.
    header = header.substr(0, std::min(header.find("..."), header.find(' ')));
    return std::string(header);
}

// Reads a status code and then its path or paths, each a field of its own: "M", "a.c" or "R087",
// "old.c", "new.c". The code is kept whole, with its similarity score. Output that ends in the
// middle of a record loses that record and keeps those before it.
std::vector<NameStatusEntry> parseNameStatus(std::string_view output)
{
    std::vector<NameStatusEntry> entries;
    std::vector<std::string_view> fields = nulFields(output);
    std::size_t i = 0;
    auto next = [&]() -> std::optional<std::string_view> {
        if (i >= fields.size())
            return std::nullopt;
        return fields[i++];
    };
    while (auto field = next()) {
        std::string_view code = *field;
        while (!code.empty() && code.front() == '\n')
            code.remove_prefix(1); // "show" may end its (empty) commit header with a line feed
        if (code.empty())
            continue;
        auto path = next();
        if (!path)
            break;
        NameStatusEntry entry{std::string(code), std::string(*path), {}};
        if (isRenameOrCopy(code.front())) {
            auto newPath = next();
            if (!newPath)
                break;
            // The first path read is the old one for a rename or copy, so it moves over before the
            // new path takes its place.
            entry.oldPath = std::move(entry.path);
            entry.path = std::string(*newPath);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Reads records such as ":100644 100644 1a2b 3c4d R087", whose paths follow as separate fields,
// the old one first for a rename or copy. The parts are two modes, two ids and the status, with
// the old side before the new.
std::vector<RawChange> parseRawChanges(std::string_view output)
{
    std::vector<RawChange> changes;
    std::vector<std::string_view> fields = nulFields(output);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string_view record = fields[i];
        while (!record.empty() && record.front() == '\n')
            record.remove_prefix(1); // "show" may end its (empty) commit header with a line feed
        if (!record.starts_with(':') || record.starts_with("::"))
            continue; // a combined diff's record has a mode and an id per parent
        std::vector<std::string_view> parts = splitOn(record.substr(1), ' ');
        // Checked before the path is taken: a record needs all five parts, a status with at least
        // one letter (its first is read below) and a following field for the path.
        if (parts.size() != 5 || parts[4].empty() || i + 1 >= fields.size())
            continue;
        RawChange change{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), std::string(parts[3]),
                         std::string(parts[4]), std::string(fields[++i]), {}};
        if (isRenameOrCopy(change.status.front())) {
            if (i + 1 >= fields.size())
                break;
            change.oldPath = std::move(change.path);
            change.path = std::string(fields[++i]);
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// True for regular files ("100644", "100755") and symbolic links ("120000"), whose content is a
// blob. A submodule ("160000"), a tree and the zero mode of an absent side are not.
bool isBlobMode(std::string_view mode)
{
    return mode.size() == 6 && (mode.starts_with("10") || mode.starts_with("12"));
}

// git fills the id with zeros where a diff side has no object to name, for example the old side of
// an added file, so such an id must not be looked up.
bool namesObject(std::string_view id)
{
    return !id.empty() && id.find_first_not_of('0') != std::string_view::npos;
}

namespace {

/** What an argument takes of the room the system gives a command line: its bytes, its end and its pointer. */
std::size_t argumentBytes(const std::string& argument)
{
    return argument.size() + 1 + sizeof(char*);
}

/** `args` ending in "--", before the paths that follow. */
std::vector<std::string> beforePaths(std::vector<std::string> args)
{
    // Added only if absent, because git would take a second "--" as the name of a path.
    if (std::ranges::find(args, "--") == args.end())
        args.push_back("--");
    return args;
}

} // namespace

// Adds one exclusion per path: "diff" without "a*.c" becomes "--no-literal-pathspecs", "diff",
// "--", ":(exclude,literal)a*.c". With nothing to leave out, the arguments come back unchanged; no
// value means that the exclusions exceed pathspecBytesPerRun and the caller needs another way.
std::optional<std::vector<std::string>> runExcluding(std::vector<std::string> args, const std::vector<std::string>& leftOut)
{
    if (leftOut.empty())
        return args;
    std::vector<std::string> exclusions;
    std::size_t exclusionBytes = 0;
    for (const std::string& path : leftOut) {
        // The literal word keeps '*' or '[' in a file name from acting as a pattern and hiding
        // other files.
        exclusions.push_back(":(exclude,literal)" + path);
        exclusionBytes += argumentBytes(exclusions.back());
    }
    if (exclusionBytes > pathspecBytesPerRun)
        return std::nullopt;
    // A global option: before the command.
    args.insert(args.begin(), "--no-literal-pathspecs");
    args = beforePaths(std::move(args));
    args.insert(args.end(), exclusions.begin(), exclusions.end());
    return args;
}

// Returns the command lines to run one after another: a single one if the exclusions fit,
// otherwise several that name the remaining paths of `changes`. The result is empty if every
// change is left out; a run with no paths after "--" would cover the whole tree instead of
// nothing.
std::vector<std::vector<std::string>> runsLeavingOut(std::vector<std::string> args, const std::vector<RawChange>& changes,
                                                     const std::vector<std::string>& leftOut)
{
    if (auto run = runExcluding(args, leftOut))
        return {std::move(*run)};
    // Too many to leave out in one command line (the system refuses one past its limit): the
    // paths to read are named instead, literally as the loader's pathspecs are, in pieces.
    const boost::unordered_flat_set<std::string> excluded(leftOut.begin(), leftOut.end());
    args = beforePaths(std::move(args));
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> piece;
    std::size_t pieceBytes = 0;
    for (const RawChange& change : changes) {
        // A rename goes as soon as either of its paths is left out, since naming only the other
        // would make git show it as a plain addition or deletion.
        if (excluded.contains(change.path) || (!change.oldPath.empty() && excluded.contains(change.oldPath)))
            continue;
        // A rename's two paths in one run, which pairs them.
        std::vector<std::string> paths = {change.path};
        if (!change.oldPath.empty())
            paths.push_back(change.oldPath);
        std::size_t bytes = 0;
        for (const std::string& path : paths)
            bytes += argumentBytes(path);
        // With a limit of 100, changes that cost 60, 30 and 20 bytes make one run of 90 and one of
        // 20. The test for an empty piece lets a change larger than the limit have a run of its
        // own and keeps empty runs out.
        if (!piece.empty() && pieceBytes + bytes > pathspecBytesPerRun) {
            runs.push_back(std::move(piece));
            // A moved-from vector has no promised content, so it is cleared before reuse.
            piece.clear();
            pieceBytes = 0;
        }
        piece.insert(piece.end(), paths.begin(), paths.end());
        pieceBytes += bytes;
    }
    if (!piece.empty())
        runs.push_back(std::move(piece));
    // The common arguments go in last, so they are not counted in pieceBytes; the limit covers the
    // paths alone.
    for (std::vector<std::string>& run : runs)
        run.insert(run.begin(), args.begin(), args.end());
    return runs;
}

// Puts renames found by another run into a list that shows them as a deletion and an addition.
// With D a, M b, A c in `changes` and a rename from a to c, the result is M b, then the rename in
// the place of A c. Other changes keep their order.
std::vector<RawChange> withRenamesPaired(const std::vector<RawChange>& changes, const std::vector<RawChange>& renames,
                                         const std::vector<std::string>& leftOut)
{
    const boost::unordered_flat_set<std::string> excluded(leftOut.begin(), leftOut.end());
    boost::unordered_flat_set<std::string> deleted;
    boost::unordered_flat_set<std::string> added;
    for (const RawChange& change : changes) {
        if (change.status == "D")
            deleted.insert(change.path);
        else if (change.status == "A")
            added.insert(change.path);
    }
    // The pointers refer to elements of `renames`, which is not changed while they are in use.
    boost::unordered_flat_map<std::string, const RawChange*> renameTo;
    boost::unordered_flat_set<std::string> renamedFrom;
    for (const RawChange& rename : renames) {
        // Both halves must be in `changes`. This also drops a copy whose source still exists,
        // because no deletion is there to replace.
        const bool listed = deleted.contains(rename.oldPath) && added.contains(rename.path);
        // One deletion can serve one rename only; a second rename from the same source is passed
        // over and its target stays an addition.
        if (!listed || excluded.contains(rename.oldPath) || excluded.contains(rename.path)
            || renamedFrom.contains(rename.oldPath))
            continue;
        renameTo.emplace(rename.path, &rename);
        renamedFrom.insert(rename.oldPath);
    }
    std::vector<RawChange> paired;
    for (const RawChange& change : changes) {
        // The rename that takes the addition's place already carries this path as its old one;
        // keeping the deletion would show the file twice.
        if (change.status == "D" && renamedFrom.contains(change.path))
            continue;
        const auto rename = change.status == "A" ? renameTo.find(change.path) : renameTo.end();
        paired.push_back(rename == renameTo.end() ? change : *rename->second);
    }
    return paired;
}

// Returns the path as it is if no byte needs escaping, otherwise in double quotes with C escapes.
// Bytes from 0x80 up are left alone, so UTF-8 names stay readable.
std::string quoteCStyle(std::string_view path)
{
    auto needsQuote = [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == 0x7f; };
    if (std::none_of(path.begin(), path.end(), [&](char c) { return needsQuote(static_cast<unsigned char>(c)); }))
        return std::string(path);
    std::string quoted = "\"";
    for (char c : path) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (!needsQuote(byte)) {
            quoted += c;
            continue;
        }
        quoted += '\\';
        switch (byte) {
        case '\a': quoted += 'a'; break;
        case '\b': quoted += 'b'; break;
        case '\t': quoted += 't'; break;
        case '\n': quoted += 'n'; break;
        case '\v': quoted += 'v'; break;
        case '\f': quoted += 'f'; break;
        case '\r': quoted += 'r'; break;
        case '"': quoted += '"'; break;
        case '\\': quoted += '\\'; break;
        default:
            // Three octal digits, two bits and then three and three: byte 0x1b is 27, which gives
            // 0, 3, 3 and so "\033". The fixed width keeps a digit that follows in the name from
            // being read as part of the escape.
            quoted += static_cast<char>('0' + (byte >> 6));
            quoted += static_cast<char>('0' + ((byte >> 3) & 7));
            quoted += static_cast<char>('0' + (byte & 7));
        }
    }
    quoted += '"';
    return quoted;
}

void attachPatchExcerpts(std::string_view patch, std::vector<FileChange>& files, const std::vector<std::string>& paths)
{
    PatchExcerpts excerpts(files, paths);
    excerpts.feed(patch);
    excerpts.finish();
}

// The prefix may stand anywhere in the output. The version ends at the first blank or line end, so
// a vendor's note in brackets after it is dropped.
std::optional<std::string> parseGitVersion(std::string_view output)
{
    constexpr std::string_view prefix = "git version ";
    std::size_t at = output.find(prefix);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view version = output.substr(at + prefix.size());
    return std::string(version.substr(0, version.find_first_of(" \r\n")));
}

// Cuts only the namespace, so "refs/heads/ui/menu" gives "ui/menu". A name outside the three, such
// as "refs/notes/x", comes back in full.
std::string shortRefName(std::string_view fullName)
{
    for (std::string_view prefix : { "refs/heads/", "refs/remotes/", "refs/tags/" })
        if (fullName.starts_with(prefix))
            return std::string(fullName.substr(prefix.size()));
    return std::string(fullName);
}

// Reads one branch per line as tab-separated head mark, full name, upstream and ahead/behind text.
// The last two may be missing, which leaves those members at their defaults; a line with fewer
// than two fields is skipped.
std::vector<BranchInfo> parseBranches(std::string_view output)
{
    std::vector<BranchInfo> branches;
    for (const std::string& line : splitLines(output)) {
        std::vector<std::string_view> fields = splitOn(line, '\t');
        if (fields.size() < 2)
            continue;
        BranchInfo branch;
        branch.isHead = trimView(fields[0]) == "*";
        branch.name = shortRefName(fields[1]);
        if (fields.size() >= 3) {
            branch.upstream = shortRefName(fields[2]);
            // An upstream field that is present but empty means that the branch tracks nothing, so
            // the flag follows the text and not the number of fields.
            branch.hasUpstream = !branch.upstream.empty();
        }
        if (fields.size() >= 4)
            parseAheadBehind(fields[3], branch.ahead, branch.behind);
        branches.push_back(std::move(branch));
    }
    return branches;
}

namespace {

/** Files a full ref name under its kind; a name outside the three namespaces leaves the lists as they are. */
void addRefName(CommitRefs& names, std::string_view name)
{
    if (name.starts_with("refs/heads/"))
        names.branches.emplace_back(name.substr(11));
    else if (name.starts_with("refs/remotes/")) {
        // A remote's HEAD, such as "refs/remotes/origin/HEAD", only points to one of its branches
        // and would add a second label for it.
        if (!name.ends_with("/HEAD"))
            names.remoteBranches.emplace_back(name.substr(13));
    } else if (name.starts_with("refs/tags/"))
        names.tags.emplace_back(name.substr(10));
}

} // namespace

// Maps each object to the names that refer to it, with an annotated tag filed under what it points
// to: "1111 refs/tags/v1" and then "2222 refs/tags/v1^{}" puts "v1" under 2222 only. Relies on the
// peeled line following its tag directly.
RefMap parseRefLabels(std::string_view output)
{
    // Must outlive the loop: heldName is a view into one of these strings and is still read while
    // later lines are handled.
    std::vector<std::string> lines = splitLines(output);
    RefMap refs;
    refs.reserve(lines.size());
    // "<object> <name>", an annotated tag followed by "<peeled> <name>^{}":
    // a ref is filed once the next line shows it is not peeled further.
    std::string_view heldName;
    std::optional<PartialSHA1> heldObject;
    auto fileHeld = [&] {
        if (heldObject)
            addRefName(refs[*heldObject], heldName);
        heldObject.reset();
    };
    for (const std::string& line : lines) {
        const std::string_view text = line;
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos)
            continue;
        std::optional<PartialSHA1> object = parsePartialSHA1(text.substr(0, space));
        std::string_view name = trimView(text.substr(space + 1));
        if (!object || name.empty())
            continue;
        if (name.ends_with("^{}")) {
            // Cutting the three characters of "^{}" gives the tag's own name. A peeled line that
            // does not belong to the held ref is ignored.
            if (heldObject && name.substr(0, name.size() - 3) == heldName)
                heldObject = object;
            continue;
        }
        fileHeld();
        heldName = name;
        heldObject = object;
    }
    // The last ref has no next line to trigger its filing, so without this call it would be lost.
    fileHeld();
    return refs;
}

// Reads id, type, peeled id, peeled type and name, with "-" where there is nothing to peel. "1111
// tag 2222 commit refs/tags/v1" gives 2222 as a commit, and "3333 commit - - refs/heads/main"
// gives 3333.
std::vector<RefTarget> parseRefTargets(std::string_view output)
{
    std::vector<RefTarget> targets;
    for (const std::string& line : splitLines(output)) {
        std::vector<std::string_view> fields = splitOn(line, ' ');
        if (fields.size() < 5)
            continue;
        std::string_view peeledId = trimView(fields[2]);
        std::string_view peeledType = trimView(fields[3]);
        bool isPeeled = peeledId != "-";
        std::string_view id = isPeeled ? peeledId : trimView(fields[0]);
        // A peeled id without a type leaves the type empty rather than taking the tag's own;
        // groupRefsByCommit then skips the target.
        std::string_view type = isPeeled ? (peeledType == "-" ? std::string_view() : peeledType) : trimView(fields[1]);
        std::string_view name = trimView(fields[4]);
        std::optional<PartialSHA1> object = parsePartialSHA1(id);
        if (name.empty() || !object)
            continue;
        targets.push_back({std::string(name), *object, std::string(type)});
    }
    return targets;
}

RefMap groupRefsByCommit(const std::vector<RefTarget>& targets)
{
    RefMap refs;
    refs.reserve(targets.size());
    for (const RefTarget& target : targets) {
        // Tags can also point to trees or blobs, which have no place in a map keyed by commit.
        if (target.type != "commit")
            continue;
        // Every commit a ref reaches gets a key, even when the ref lives outside the three namespaces.
        addRefName(refs[target.id], target.name);
    }
    return refs;
}

RefMap parseRefMap(std::string_view output)
{
    return groupRefsByCommit(parseRefTargets(output));
}

// Tells which git operation is under way from the files git keeps in its directory, or gives no
// value if none is found. The first marker present wins, so the order of the table is part of the
// result.
std::optional<SequencerState> detectSequencerState(const std::filesystem::path& gitDir)
{
    namespace fs = std::filesystem;
    struct Marker { const char* name; SequencerState state; };
    // Rebase stands first because a rebase that stops on a conflict can leave CHERRY_PICK_HEAD as
    // well. Bisect stands last because its log stays for the whole search, and a merge or revert
    // begun meanwhile is the nearer state.
    static constexpr Marker markers[] = {
        {"rebase-merge", SequencerState::rebase},
        {"rebase-apply", SequencerState::rebase},
        {"MERGE_HEAD", SequencerState::merge},
        {"SQUASH_MSG", SequencerState::squashMerge},
        {"CHERRY_PICK_HEAD", SequencerState::cherryPick},
        {"REVERT_HEAD", SequencerState::revert},
        {"BISECT_LOG", SequencerState::bisect},
    };
    for (const Marker& marker : markers)
        if (fs::exists(gitDir / marker.name))
            return marker.state;

    // A cherry-pick or revert of several commits that stopped between two of them
    // leaves no *_HEAD file; the first command of its to-do list tells which it is.
    // Read only as a regular file: a FIFO in its place would hold the worker for ever.
    constexpr std::size_t todoLimit = 64 * 1024 * 1024;
    // A file that is missing or cannot be read becomes an empty text, so the loop does not run and
    // no state is reported.
    std::istringstream todo(readRegularFile(gitDir / "sequencer" / "todo", todoLimit).value_or(std::string()));
    std::string line;
    while (std::getline(todo, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (line.starts_with("pick ") || line.starts_with("pick\t"))
            return SequencerState::cherryPick;
        if (line.starts_with("revert ") || line.starts_with("revert\t"))
            return SequencerState::revert;
        // Only the first line that is neither empty nor a comment decides; if it is another
        // command, no state is given.
        break;
    }
    return std::nullopt;
}

// Joins a relative path to the work tree and gives no value if the result would lie outside it.
// The checks on the text come first, then one on the resolved paths; a path that cannot be
// resolved is refused too.
std::optional<std::filesystem::path> confineToWorkTree(const std::filesystem::path& workTree, std::string_view relativePath)
{
    namespace fs = std::filesystem;
    fs::path relative(relativePath);
    // Joining with an absolute path would drop workTree altogether, as the / operator of
    // std::filesystem::path does.
    if (relativePath.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        return std::nullopt;
    // Any ".." is refused, even in "a/../b", which would stay inside by its text: if "a" is a
    // link, ".." leads to the parent of its target.
    for (const fs::path& part : relative)
        if (part == "..")
            return std::nullopt;
    fs::path full = workTree / relative;
    // A symbolic link inside the tree may still point outside it.
    std::error_code resolveError;
    std::error_code rootError;
    // weakly_canonical resolves the part that exists and appends the rest, so a file that is not
    // there yet can pass. The root is resolved as well, because a link above the work tree would
    // otherwise make the two differ.
    fs::path resolved = fs::weakly_canonical(full, resolveError);
    fs::path root = fs::weakly_canonical(workTree, rootError);
    if (resolveError || rootError)
        return std::nullopt;
    // Compares whole path components, not characters: "/w/repo2/x" starts with the text "/w/repo"
    // but differs at its second component. The path lies inside only if the root is used up first.
    auto [rootEnd, resolvedAt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (rootEnd != root.end())
        return std::nullopt;
    // The joined path is returned, not the resolved one, so a symbolic link in the tree is named
    // itself and not replaced by its target.
    return full;
}

} // namespace vantor::desktop
