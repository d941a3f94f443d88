#pragma once

// GitWaitNotice: the line under the toolbar that tells what the pages wait
// for once a git run of theirs on the open repository has taken a few
// seconds, as git does on a FIFO where it reads HEAD, or on a share that
// stopped answering: "Waiting for git: git status …", with "Stop", which
// ends every run of the repository and those its pages start after, until
// they read it anew. Their pages then say that git was stopped, and take a
// reload again. A run that no signal ends, held by a folder that does not
// answer, is said to be so, with "Close Repository": nothing but the
// folder's answer ends it. Hidden while no run waits that long (its owner
// hides it once it is placed). UI thread only.

#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/widget.h"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace glimra::ui {
class Label;
class PushButton;
}

namespace vantor::desktop {

class GitWaitNotice : public glimra::ui::Widget {
public:
    static constexpr int noticeHeight = 36;
    /** How long a git run waits before the notice tells of it; a test may lower it. */
    static std::chrono::milliseconds showAfter;

    explicit GitWaitNotice(boost::asio::any_io_executor uiExecutor);
    ~GitWaitNotice() override;

    /** The repository whose runs it tells of and stops; empty: none is open. */
    void setRepository(std::filesystem::path repository);
    /** The pages read the repository anew: runs that Stop would end as they start run again. */
    void allowRunsAgain();

    /** What the notice says; empty while it is hidden. */
    std::string text() const;
    glimra::ui::PushButton* stopButton() const { return m_stopButton; }
    glimra::ui::PushButton* closeRepositoryButton() const { return m_closeButton; }

    /** Looks at the runs now; a timer does so every half second while any runs. */
    void check();
    /** Ends every run of the repository, and those started after until allowRunsAgain() ("Stop"). */
    void stopWaitingRuns();

    /** "Close Repository": the runs left cannot be stopped. */
    glimra::ui::Signal<> closeRepositoryRequested;

    glimra::ui::Size preferredSize() const override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    void startWatching();
    void show(const std::string& text, glimra::ui::PushButton* button);

    boost::asio::any_io_executor m_uiExecutor;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<void> m_startWatch; // tells of every run started, from the starting thread
    std::filesystem::path m_repository;
    std::vector<std::filesystem::path> m_stopped; // repositories whose runs it stopped: let run again as it goes
    glimra::ui::Label* m_label = nullptr;
    glimra::ui::PushButton* m_stopButton = nullptr;
    glimra::ui::PushButton* m_closeButton = nullptr;
    glimra::ui::Timer m_timer;
    glimra::ui::ScopedConnection m_timerConnection;
    glimra::ui::ScopedConnection m_stopConnection;
    glimra::ui::ScopedConnection m_closeConnection;
};

} // namespace vantor::desktop
