#pragma once

#include "desktop/commands/gitCommandResult.h"
#include "desktop/git/commandConcurrency.h"
#include "desktop/git/gitProcessRunner.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace vantor::desktop {

/**
 * One user-level git write operation. GitRepoCommandRunner owns the object
 * while it runs: it reads title() and concurrency() on the UI thread, sets
 * onProgress, awaits execute() on a worker thread, and reads failureTitle()
 * (and title() again for a credential prompt) on the UI thread afterwards.
 *
 * execute() starts git only through the given runner, keeps what it collects
 * in its own coroutine frame (so a second run after a credential prompt starts
 * clean), reports git's failures in the result and throws only when the run
 * itself fails or is cancelled.
 */
class IGitRepoCommand {
public:
    virtual ~IGitRepoCommand() = default;

    /** The task title, also the heading of a credential prompt ("Fetch"). */
    virtual std::string title() const = 0;
    /** The task message when the command throws, or fails without an error text ("Fetch failed"). */
    virtual std::string failureTitle() const = 0;
    virtual boost::asio::awaitable<GitCommandResult> execute(std::filesystem::path repository,
                                                             GitProcessRunner runner) = 0;
    /** A CommandConcurrency value; work tree unless a command says otherwise. */
    virtual int concurrency() const { return static_cast<int>(CommandConcurrency::workTree); }

    /** Set by the runner before execute(); called (when set) with 0..100 from the worker thread. */
    std::function<void(int)> onProgress;
};

} // namespace vantor::desktop
