#pragma once

#include "desktop/git/gitProcessRunner.h"
#include "desktop/repoPages/indexListing.h"

#include <boost/asio/awaitable.hpp>

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vantor::desktop {

/**
 * Takes out of a working tree what the checkout of a failed or cancelled
 * clone wrote there, and nothing else: each file its index lists that is
 * still the very file git wrote (IndexEntry::isAsRecorded), the submodules it
 * checked out in turn, and then each folder on those paths that is left
 * empty, deepest first. A file another program wrote, or put in place of one
 * of the checkout's, stays, and so does every folder holding one. The
 * repository itself is the caller's to remove, after this has read it.
 *
 * git writes the index when the checkout is done: a checkout stopped before
 * has none, so one is made from the clone's HEAD beside it, and git notes in
 * it each file of the folder that holds what HEAD holds there. A file that
 * holds the start of its content, or nothing yet, is the one git was writing
 * when it was stopped, and goes too.
 *
 * Every step in the working tree goes through descriptors below the one
 * given, never through a link. What git cannot tell (no HEAD, a git that
 * fails or cannot start) leaves the files where they are.
 */
class CheckoutTakeBack {
public:
    /**
     * The working tree open as `worktree` (the caller keeps the descriptor)
     * at `worktreePath`, checked out from the repository `gitDir`. `query`
     * runs the local git commands that read the repository.
     */
    CheckoutTakeBack(int worktree, std::filesystem::path worktreePath, std::filesystem::path gitDir, GitProcessRunner query,
                     int submoduleDepth = 0);

    boost::asio::awaitable<void> run();

    /** The files of the checkout taken out. */
    std::size_t filesRemoved() const { return m_removed; }
    /** The checkout's paths that hold another program's file, which stays. */
    std::size_t filesKept() const { return m_kept; }

private:
    struct FoundFile {
        std::string folder; // '/'-separated, empty for the top
        std::string name;
        struct stat status;
        const IndexEntry* entry;
    };

    boost::asio::awaitable<int> runGit(std::vector<std::string> arguments, std::function<void(std::string)> onLine,
                                       GitRunInput input = {});
    boost::asio::awaitable<std::vector<IndexEntry>> readEntries();
    boost::asio::awaitable<void> takeBackSubmodule(const IndexEntry& entry);
    /** The files at the entries' paths: those git wrote, and (without an index) those that may be half written. */
    void findFiles(const std::vector<IndexEntry>& entries, std::vector<FoundFile>& written, std::vector<FoundFile>& unsure);
    boost::asio::awaitable<bool> holdsStartOfItsContent(const FoundFile& file);
    bool removeIfUnchanged(const FoundFile& file) const;
    void removeEmptiedFolders(const std::vector<IndexEntry>& entries) const;

    int m_worktree;
    std::filesystem::path m_worktreePath;
    std::filesystem::path m_gitDir;
    GitProcessRunner m_query;
    int m_submoduleDepth;
    bool m_indexFromHead = false;
    std::size_t m_removed = 0;
    std::size_t m_kept = 0;
};

} // namespace vantor::desktop
