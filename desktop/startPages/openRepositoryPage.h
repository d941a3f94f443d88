#pragma once

// OpenRepositoryPage: the form that points the application at an existing
// working tree: a typed or picked folder, checked half a second after the
// last edit. It opens nothing itself: "Open repository" emits openRequested
// and the main window opens selectedPath(). UI thread only.

#include "desktop/kit/page.h"
#include "desktop/startPages/formFields.h"
#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"

#include <filesystem>
#include <string>

namespace glimra::ui {
class TextField;
}

namespace vantor::desktop {

class OpenRepositoryPage : public Page {
public:
    explicit OpenRepositoryPage(const std::filesystem::path& assetsDir);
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

    std::filesystem::path m_assetsDir;
    glimra::ui::ScopedConnection m_browseConnection;
    glimra::ui::ScopedConnection m_pathConnection;
    glimra::ui::ScopedConnection m_timerConnection;
    glimra::ui::TextField* m_pathField = nullptr;
    StatusLine m_status;
    glimra::ui::Timer m_validationTimer;
};

} // namespace vantor::desktop
