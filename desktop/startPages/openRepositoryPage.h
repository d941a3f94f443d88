#pragma once

// OpenRepositoryPage: the form that points the application at an existing
// working tree: a typed or picked folder, checked half a second after the
// last edit. The check reads the file system on a worker: a path on a hung
// mount, or a repository file that never ends, cannot hold the window; an
// answer for a text edited since is dropped. It opens nothing itself: "Open
// repository" emits openRequested and the main window opens selectedPath().
// UI thread only.

#include "desktop/kit/page.h"
#include "desktop/startPages/formFields.h"
#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace glimra::ui {
class TextField;
}

namespace vantor::desktop {

class OpenRepositoryPage : public Page {
public:
    /** Each check goes to the worker `nextWorker` hands out; its answer comes back on `uiExecutor`. */
    OpenRepositoryPage(const std::filesystem::path& assetsDir, std::function<boost::asio::any_io_executor()> nextWorker,
                       boost::asio::any_io_executor uiExecutor);
    ~OpenRepositoryPage() override;

    /** Focuses the path field when shown; the text and status stay from the last visit. */
    void setVisible(bool visible) override;

    /** The path field's text as typed: not trimmed, "~" not expanded. */
    std::filesystem::path selectedPath() const;

    /** The folder picker; its choice replaces the path text. */
    void browse();

    glimra::ui::TextField* pathField() const { return m_pathField; }
    const StatusLine& status() const { return m_status; }

    glimra::ui::Signal<> openRequested;

private:
    std::unique_ptr<glimra::ui::Widget> buildContent();
    void onPathChanged();
    void validatePath();
    void showValidation(std::uint64_t generation, StatusLine::Kind kind, const std::string& text);

    std::filesystem::path m_assetsDir;
    std::function<boost::asio::any_io_executor()> m_nextWorker;
    boost::asio::any_io_executor m_uiExecutor;
    glimra::ui::ScopedConnection m_browseConnection;
    glimra::ui::ScopedConnection m_pathConnection;
    glimra::ui::ScopedConnection m_timerConnection;
    glimra::ui::TextField* m_pathField = nullptr;
    StatusLine m_status;
    glimra::ui::Timer m_validationTimer;
    std::uint64_t m_pathGeneration = 0; // raised by every edit and every check
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantor::desktop
