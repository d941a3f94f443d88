#pragma once

#include "desktop/history/commitRow.h"
#include "desktop/loader/detailInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::desktop {

/** The multi-step operation in progress in a repository. */
enum class SequencerState : std::int32_t {
    none = 0,
    merge = 1,
    cherryPick = 2,
    revert = 3,
    rebase = 4,
    bisect = 5,
    squashMerge = 6,
};

struct BranchInfo {
    std::string name;     // short name
    std::string upstream; // short name of the upstream; empty when there is none
    int ahead = 0;        // commits the upstream lacks
    int behind = 0;       // commits of the upstream the branch lacks
    bool isHead = false;  // the checked-out branch
    bool hasUpstream = false;

    friend bool operator==(const BranchInfo&, const BranchInfo&) = default;
};

struct RemoteInfo {
    std::string name;
    std::string fetchUrl;
    std::string pushUrl;               // the fetch URL unless a push URL is set
    std::vector<std::string> branches; // remote-tracking branches without "<remote>/"; no HEAD

    friend bool operator==(const RemoteInfo&, const RemoteInfo&) = default;
};

/** The details of the HEAD commit, kept in the snapshot. */
using SnapshotDetail = DetailInfo;

/**
 * The summary of one repository, built by GitRepoLoader::loadEssentials and
 * completed by GitRepoLoader::loadDetails. The loader keeps no snapshot: the
 * page that asked owns the result.
 */
struct RepoSnapshot {
    bool loaded = false;         // the essentials were loaded
    std::string repoPath;        // the working-tree folder
    std::string originName;      // origin's repository name, else the folder's name
    std::string originOwnerPath; // host and owner of origin's URL, each followed by '/'
    std::string currentBranch;   // checked-out or unborn branch; "HEAD" when detached
    int ahead = 0;
    int behind = 0;
    bool hasUpstream = false;
    int added = 0; // status counts, see StatusInfo
    int modified = 0;
    int deleted = 0;
    int conflicted = 0;
    bool statusKnown = false; // set by the page that merges a StatusInfo in; no load sets it
    bool clean = true;
    std::vector<BranchInfo> branches; // git's order
    std::vector<RemoteInfo> remotes;  // git's order
    std::vector<std::string> tags;    // newest creator date first
    int tagCount = 0;
    int stashCount = 0;
    std::vector<CommitRow> commits; // for the page's own use; no load fills it
    bool headResolved = false; // HEAD names a commit (false on an unborn branch)
    std::string headHash;
    std::string gitVersion; // "2.39.5" from "git version 2.39.5"
    SequencerState sequencerState = SequencerState::none;
    SnapshotDetail detail; // the HEAD commit as loaded; the history page keeps the commit its panel shows here
};

} // namespace vantor::desktop
