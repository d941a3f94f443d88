/*
 * Turns full ref names into kind and short name and back, orders and groups short names, splits
 * remote-tracking names, and words the texts shown for them. The functions are pure: they work on
 * their arguments alone and ask no repository. Both directions of the name conversion share the
 * three prefix constants, so a name that refNameFromFullName accepts comes back unchanged from
 * fullName.
 */
#include "desktop/sidebar/refNames.h"

#include "common/isolatedName.h"
namespace vantor::desktop {

namespace {

constexpr std::string_view headsPrefix = "refs/heads/";
constexpr std::string_view remotesPrefix = "refs/remotes/";
constexpr std::string_view tagsPrefix = "refs/tags/";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/** The digit run starting at `at`, without its leading zeros (one "0" stays of an all-zero run); `at` moves past it. */
std::string_view numberAt(std::string_view text, std::size_t& at)
{
    std::size_t start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    // Stops one short of the run's end, so "007" gives "7" and "000" gives "0", never an empty
    // number.
    while (start + 1 < at && text[start] == '0')
        ++start;
    return text.substr(start, at - start);
}

void appendCountPhrase(std::string& list, std::size_t count, std::string_view singular, std::string_view plural)
{
    if (count == 0)
        return;
    if (!list.empty())
        list += ", ";
    list += std::to_string(count);
    list += ' ';
    list += count == 1 ? singular : plural;
}

} // namespace

std::string RefName::fullName() const
{
    switch (kind) {
    case RefKind::localBranch:
        return std::string(headsPrefix) + name;
    case RefKind::remoteBranch:
        return std::string(remotesPrefix) + name;
    case RefKind::tag:
        return std::string(tagsPrefix) + name;
    }
    return name;
}

std::optional<RefName> refNameFromFullName(std::string_view fullName)
{
    const std::pair<std::string_view, RefKind> prefixes[] = {
        { headsPrefix, RefKind::localBranch }, { remotesPrefix, RefKind::remoteBranch }, { tagsPrefix, RefKind::tag }
    };
    for (const auto& [prefix, kind] : prefixes) {
        // The size test refuses a bare prefix such as "refs/tags/", which would give a ref without
        // a name.
        if (fullName.starts_with(prefix) && fullName.size() > prefix.size())
            return RefName { kind, std::string(fullName.substr(prefix.size())) };
    }
    return std::nullopt;
}

std::optional<std::size_t> refGroupPrefixLength(std::string_view name, bool bySlash, bool byDash)
{
    if (bySlash) {
        // With both groupings on, the slash wins even behind a dash: "fix-a/b" splits at 5, while
        // "fix-a" falls through to the dash at 3.
        if (auto slash = name.find('/'); slash != std::string_view::npos)
            return slash;
    }
    if (byDash) {
        if (auto dash = name.find('-'); dash != std::string_view::npos)
            return dash;
    }
    return std::nullopt;
}

// Walks both names together, taking a digit run as one step where both have one and a single byte
// otherwise.
bool naturalRefLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::string_view left = numberAt(a, i);
            const std::string_view right = numberAt(b, j);
            // Without leading zeros the longer run is the larger number: "9" comes before "10" by
            // length alone. Nothing is converted to an integer, so a run of any length cannot
            // overflow.
            if (left.size() != right.size())
                return left.size() < right.size();
            if (left != right)
                return left < right;
            // numberAt has moved both indexes past their runs, so the steps at the loop's end must
            // be skipped.
            continue;
        }
        // Compared as unsigned so that bytes above 127, as in UTF-8 names, sort after ASCII even
        // where char is signed.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size(); // the shorter name, a prefix of the other, first
    // Reached when the names differ at most in leading zeros: "v07" goes before "v7" by bytes.
    // Equal names give false, as a sort's strict ordering requires.
    return a < b;
}

std::string aheadBehindText(int ahead, int behind)
{
    // A negative count is treated as 0, here and in the tests below.
    if (ahead <= 0 && behind <= 0)
        return {};
    std::string text = " (";
    if (ahead > 0)
        text += "↑" + std::to_string(ahead);
    if (behind > 0) {
        if (ahead > 0)
            text += ' ';
        text += "↓" + std::to_string(behind);
    }
    return text += ')';
}

std::string branchLabel(std::string label, int ahead, int behind)
{
    const std::string counts = aheadBehindText(ahead, behind);
    return counts.empty() ? label : isolatedName(label) + counts;
}

std::optional<std::pair<std::string, std::string>> splitRemoteRef(std::string_view name,
                                                                  const std::vector<std::string>& remotes)
{
    const std::string* longest = nullptr;
    for (const std::string& remote : remotes) {
        // The size test demands at least one character behind the slash and also keeps the index
        // `remote.size()` within the name.
        const bool prefixes = !remote.empty() && name.size() > remote.size() + 1 && name.starts_with(remote)
                              && name[remote.size()] == '/';
        // For "team/origin/x" both "team" and "team/origin" match; the longer wins, whatever the
        // order of the list.
        if (prefixes && (!longest || remote.size() > longest->size()))
            longest = &remote;
    }
    if (!longest)
        return std::nullopt;
    return std::make_pair(*longest, std::string(name.substr(longest->size() + 1)));
}

std::string trackingLocalName(const std::string& name, const std::vector<std::string>& remotes)
{
    const auto split = splitRemoteRef(name, remotes);
    return split ? split->second : name;
}

// Kinds with a count of 0 are left out, and the comma is added only once the list has an entry.
std::string confirmDeleteText(const DeletionCounts& counts)
{
    std::string list;
    appendCountPhrase(list, counts.localBranches, "local branch", "local branches");
    appendCountPhrase(list, counts.remoteBranches, "remote branch", "remote branches");
    appendCountPhrase(list, counts.tags, "tag", "tags");
    return "Are you sure you want to delete " + list + "?";
}

} // namespace vantor::desktop
