#pragma once

// OpenRepositoryPage: the form that points the application at an existing
// working tree: a typed or picked folder, checked half a second after the
// last edit. The check asks the file system in a child process of the
// window's path checks: a path on a hung mount holds only that child, never
// the window, the workers that load repositories or another check; an edit
// lets it go and drops its answer, and a check that takes long says so. It opens nothing itself:
// "Open repository" emits openRequested and the main window opens
// selectedPath(). UI thread only.

#include "common/pathCheckChannel.h"
#include "desktop/kit/page.h"
#include "desktop/startPages/formFields.h"
#include "desktop/startPages/stillCheckingNotice.h"
#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"

#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <string>

namespace glimra::ui {
class TextField;
}

namespace vantor::desktop {

class OpenRepositoryPage : public Page {
public:
    /** Each check runs in a child process of `pathChecks`; its answer comes back on `uiExecutor`. */
    OpenRepositoryPage(const std::filesystem::path& assetsDir, vantor::PathCheckExecutor& pathChecks,
                       boost::asio::any_io_executor uiExecutor);
    ~OpenRepositoryPage() override;

    /** Focuses the path field when shown; the text and status stay from the last visit. */
    void setVisible(bool visible) override;

    /** The path field's text as typed: not trimmed, "~" not expanded. */
    std::filesystem::path selectedPath() const;

    /** The folder picker; its choice replaces the path text. */
    void browse();

    /**
     * Whether "Open repository" waits for the window's search of the working
     * tree. While it or the page's own check takes longer than a second, the
     * status line says "Still checking…"; after it, the line shows the check's
     * answer again.
     */
    void setOpenPending(bool pending);

    glimra::ui::TextField* pathField() const { return m_pathField; }
    const StatusLine& status() const { return m_status; }

    glimra::ui::Signal<> openRequested;

private:
    std::unique_ptr<glimra::ui::Widget> buildContent();
    void onPathChanged();
    void validatePath();
    void showValidation(StatusLine::Kind kind, const std::string& text);

    std::filesystem::path m_assetsDir;
    glimra::ui::ScopedConnection m_browseConnection;
    glimra::ui::ScopedConnection m_pathConnection;
    glimra::ui::ScopedConnection m_timerConnection;
    glimra::ui::TextField* m_pathField = nullptr;
    StatusLine m_status;
    glimra::ui::Timer m_validationTimer;
    StillCheckingNotice m_stillChecking { m_status }; // for the check and for an open
    vantor::PathCheckChannel m_check; // edits cancel it: an answer for an older text never shows
    bool m_openPending = false;
    // The check's last answer, shown again once an open that waited longer is over.
    StatusLine::Kind m_checkedKind = StatusLine::Neutral;
    std::string m_checkedText;
};

} // namespace vantor::desktop
