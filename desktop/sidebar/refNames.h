#pragma once

// The refs the sidebar shows and acts on, with the texts derived from them.
// A ref is kept by kind and short name together, so that its full name
// ("refs/heads/x", "refs/remotes/origin/x", "refs/tags/x") always names
// exactly the ref the user picked, even where a branch, a remote-tracking
// branch and a tag share a short name.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::desktop {

enum class RefKind { localBranch, remoteBranch, tag };

struct RefName {
    RefKind kind = RefKind::localBranch;
    /** As shown: "main", "origin/feature/x" (remote name, '/', branch), "v1.0". */
    std::string name;

    std::string fullName() const;
    bool isBranch() const { return kind != RefKind::tag; }
    friend bool operator==(const RefName&, const RefName&) = default;
};

/** The ref of a full name under refs/heads/, refs/remotes/ or refs/tags/; empty for anything else. */
std::optional<RefName> refNameFromFullName(std::string_view fullName);

/**
 * Where a ref name is split into a folder and a row: the first '/' when
 * grouping by slash, else the first '-' when grouping by dash; none without.
 * Only one folder level exists: "a/b/c" gives the folder "a" and the row "b/c".
 */
std::optional<std::size_t> refGroupPrefixLength(std::string_view name, bool bySlash, bool byDash);

/**
 * The order the sidebar lists branch names in: git's byte order (upper case
 * before lower case), except that a run of digits compares by its number, so
 * "pr/9" < "pr/10" < "pr/107" < "pr/1074". Names whose numbers only differ in
 * leading zeros ("v07", "v7") keep git's order among themselves.
 */
bool naturalRefLess(std::string_view a, std::string_view b);

/** " (↑2 ↓3)", " (↑1)", " (↓4)": what follows a branch's name, nothing when both counts are 0. */
std::string aheadBehindText(int ahead, int behind);

/** "main (↑2 ↓3)", "topic (↑1)", "old (↓4)", or the bare label when both counts are 0. */
std::string branchLabel(std::string label, int ahead, int behind);

/**
 * A remote-tracking name split into its remote and the branch there: the
 * longest of the configured `remotes` that prefixes `name` with a '/'
 * ("team/origin/x" gives "team/origin" and "x" where a remote of that name
 * exists, "team" and "origin/x" where only "team" does). Empty when no
 * remote prefixes it or nothing follows the slash: a remote's own name may
 * hold a '/', so the first '/' tells nothing.
 */
std::optional<std::pair<std::string, std::string>> splitRemoteRef(std::string_view name,
                                                                  const std::vector<std::string>& remotes);

/**
 * The local branch a remote-tracking branch is checked out as: the branch of
 * `splitRemoteRef`; `name` itself when no remote prefixes it.
 */
std::string trackingLocalName(const std::string& name, const std::vector<std::string>& remotes);

/** The counts of one multiple deletion's confirmation. */
struct DeletionCounts {
    std::size_t localBranches = 0;
    std::size_t remoteBranches = 0;
    std::size_t tags = 0;
};

/** "Are you sure you want to delete 2 local branches, 1 tag?" */
std::string confirmDeleteText(const DeletionCounts& counts);

} // namespace vantor::desktop
