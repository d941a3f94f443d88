#pragma once

// DestinationSection: the "Parent directory" and "Folder name" fields that the
// clone and new-repository pages share. Half a second after the last edit of
// the parent it tells whether that folder exists, asked in a child process of
// the window's path checks (a hung share holds that child, never a thread of
// ours, and an edit lets it go); under
// the folder name it previews the path that will be created. Not a widget:
// the page asks it to build its widgets and keeps the tree; the section keeps
// plain pointers into it. UI thread only.

#include "common/pathCheckChannel.h"
#include "desktop/startPages/formFields.h"
#include "desktop/startPages/stillCheckingNotice.h"
#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"

#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace glimra::ui {
class Label;
class LabelStyle;
class TextField;
class Widget;
}

namespace vantor::desktop {

class DestinationSection {
public:
    DestinationSection(vantor::PathCheckExecutor& pathChecks, boost::asio::any_io_executor uiExecutor);
    ~DestinationSection();
    DestinationSection(const DestinationSection&) = delete;
    DestinationSection& operator=(const DestinationSection&) = delete;

    /** The two fields side by side, with the status and preview lines under them. */
    std::unique_ptr<glimra::ui::Widget> build();

    /** The folder to create; empty while the parent or the name (typed or from the URL) is missing. */
    std::filesystem::path destinationPath() const;
    /** The default folder name becomes the URL's last component without ".git". */
    void setNameFromUrl(const std::string& url);
    void setFolderName(const std::string& name);
    void setFolderNameReadOnly(bool readOnly);
    /** Shows the page's own error (the whole line, "✗" included) until the next parent edit. */
    void showError(const std::string& text);
    std::string parentText() const;
    std::string folderNameText() const;

    /** The parent folder's text changed (typed, picked or set). */
    glimra::ui::Signal<> parentChanged;

    glimra::ui::TextField* parentField() const { return m_parentField; }
    glimra::ui::TextField* nameField() const { return m_nameField; }
    const StatusLine& status() const { return m_status; }
    glimra::ui::Label* previewLabel() const { return m_previewLabel; }

private:
    void updatePreview();
    void onParentChanged();
    void checkParentExists();
    void browse();
    std::unique_ptr<glimra::ui::Widget> buildPreviewRow();

    glimra::ui::TextField* m_parentField = nullptr;
    glimra::ui::TextField* m_nameField = nullptr;
    StatusLine m_status;
    glimra::ui::Label* m_previewLabel = nullptr;
    glimra::ui::Widget* m_previewRow = nullptr;
    glimra::ui::Timer m_checkTimer;
    glimra::ui::ScopedConnection m_timerConnection;
    glimra::ui::ScopedConnection m_browseConnection;
    glimra::ui::ScopedConnection m_parentConnection;
    glimra::ui::ScopedConnection m_nameConnection;
    std::string m_defaultName;
    StillCheckingNotice m_stillChecking { m_status };
    vantor::PathCheckChannel m_check; // an edit of the parent cancels it
};

/** A leading "~" (alone, "~/x" or "~x") becomes $HOME; absolute and other relative text stay as typed. */
std::filesystem::path expandHomePath(const std::string& text);

/** The last component of a clone URL (after '/' or ':'), trailing slashes and blanks and ".git" dropped. */
std::string folderNameFromUrl(const std::string& url);

} // namespace vantor::desktop
