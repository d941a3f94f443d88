#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace vantor {

/**
 * Runs the questions about a path the user typed or chose (does the folder
 * exist, which working tree holds it) in child processes of a check program,
 * never in a thread of ours. On a share that stopped answering such a
 * question waits in the kernel, where nothing can end it until the share
 * answers: a thread waiting there would hold the process after the window
 * has closed. A child waiting there holds only itself.
 *
 * Checks are asked through a PathCheckChannel. Each runs in a child of its
 * own, at once, so a check never waits behind another; the reaper thread of
 * the process (glimra::ChildReaper) reaps them all, and a watcher thread of
 * the executor hears where each one has got. A check whose asker has moved on
 * (a newer request, a cancel, the channel gone) is killed. A child the file
 * system holds cannot die until the share answers: it is counted until then,
 * and keeps no descriptor of ours but the one the reaper watches its end by.
 *
 * Checks are counted by the file system they wait on: at most
 * `maxHeldChecks` wait on one. A file system is named by its device, which
 * every mount of it shares. A check is counted on the one its path reaches
 * as written in the mount table (where mounts are stacked, the top one) until
 * the check program says which one it has reached (common/pathCheckProgress.h,
 * on its standard error), whatever text led there: a link, or a link and
 * "..". The program says so before it takes a step there, and waits until it
 * is counted there and told to go on. While as many checks wait on a file
 * system as may, a check that is to reach it is not started, and one that
 * reaches it is ended there; either is answered at once with the reason.
 * Checks elsewhere run as ever, however many a share holds.
 *
 * The destructor kills every check still running and waits for none.
 * Channels may outlive the executor; they then ask in vain.
 */
class PathCheckExecutor {
public:
    /** Checks waiting on one file system beyond which a new check there is answered without being run. */
    static constexpr std::size_t defaultMaxHeldChecks = 32;

    /** Each check runs `program` with the arguments its asker gives. */
    explicit PathCheckExecutor(std::filesystem::path program, std::size_t maxHeldChecks = defaultMaxHeldChecks);
    ~PathCheckExecutor();

    PathCheckExecutor(const PathCheckExecutor&) = delete;
    PathCheckExecutor& operator=(const PathCheckExecutor&) = delete;

    /** How many channels wait for an answer: asked, and neither answered nor cancelled since. */
    std::size_t waitingChannels() const;

private:
    friend class PathCheckChannel;
    struct State;
    struct ChannelState;
    struct Check;

    std::shared_ptr<State> m_state;
};

} // namespace vantor
