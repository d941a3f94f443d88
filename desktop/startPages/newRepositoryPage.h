#pragma once

// NewRepositoryPage: the form that creates a new local repository: name and
// description, destination, starter files (.gitignore template, licence,
// README), default branch and first commit message, the stored identity the
// commit is made with, and whether to open the result. Half a second after
// the last edit of the name (or the parent folder) a child process of the
// window's path checks tells whether the folder is free, by the same rule
// "Create repository" applies, and asks the same way. The creation
// runs on a worker as the task "Create <name>" of the task registry, and is
// stopped after a time limit. The form stays while it runs and says so: its
// "Cancel" (and Escape) then stop git, and a creation that fails or is
// cancelled is told on the form, with what was typed kept, and in the task.
// The main window leaves the form and opens the new repository on
// repositoryCreated; leaving the form by its back link lets the creation go
// on, to be cancelled from its task. UI thread only.

#include "common/pathCheckChannel.h"
#include "desktop/pathCheck/pathReport.h"
#include "desktop/kit/page.h"
#include "desktop/repoPages/gitRepoInitializer.h"
#include "desktop/startPages/destinationSection.h"
#include "desktop/startPages/formFields.h"
#include "desktop/startPages/stillCheckingNotice.h"
#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace glimra::ui {
class CheckBox;
class TextField;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

class CurrentIdentityCard;
class RepositoryCreationTask;
class TaskRegistry;

/** Whether a folder may be created at a path: free, taken, or the question could not be answered. */
struct DestinationState {
    enum Kind { Free, Exists, Unknown } kind = Free;
    std::string reason; // why the state is Unknown
};

/**
 * Judges what the path check found at the path, without following a final
 * link (a dangling link is taken too). Only "not found" means free; any other
 * failure (no access, a file where a folder should be, no answer) is Unknown.
 */
DestinationState destinationState(const std::expected<PathReport, std::string>& report);

/** The value stored for `key`, or empty text. */
std::string gitConfigValue(const std::unordered_map<std::string, std::string>& config, const std::string& key);

class NewRepositoryPage : public Page {
public:
    /**
     * `settings` is not owned and may be null. The creation runs on
     * `workerExecutor`; the checks of the destination in child processes of `pathChecks`.
     */
    NewRepositoryPage(vantor::SettingsStore* settings, boost::asio::any_io_executor workerExecutor,
                      vantor::PathCheckExecutor& pathChecks, boost::asio::any_io_executor uiExecutor,
                      const std::filesystem::path& assetsDir);
    /** Removes a task entry still held; a running creation goes on and reports nowhere. */
    ~NewRepositoryPage() override;

    void setVisible(bool visible) override;

    /** Set by the main window right after construction; without it a creation has no entry and no cancel. */
    TaskRegistry* taskRegistry = nullptr;
    /** How long a creation may run before it is stopped; defaultCreationTimeLimit unless set. */
    void setCreationTimeLimit(std::chrono::milliseconds limit) { m_creationTimeLimit = limit; }
    void setStatus(StatusLine::Kind kind, const std::string& text);

    /**
     * The "Create repository" button: checks the form, then asks whether the
     * destination is free through the path checks and starts the creation with
     * the form as it was when asked. A second press while the answer is on its
     * way replaces the first.
     */
    void startCreate();

    glimra::ui::Signal<> creationStarted;
    glimra::ui::Signal<std::filesystem::path, bool> repositoryCreated;

    bool isCreating() const { return m_creating; }
    glimra::ui::TextField* nameField() const { return m_nameField; }
    glimra::ui::TextField* branchField() const { return m_branchField; }
    glimra::ui::TextField* messageField() const { return m_messageField; }
    glimra::ui::TextField* descriptionField() const { return m_descriptionField; }
    glimra::ui::CheckBox* readmeCheck() const { return m_readmeCheck; }
    glimra::ui::CheckBox* openWhenDoneCheck() const { return m_openWhenDoneCheck; }
    std::size_t selectedGitignore() const { return m_selectedGitignore ? m_selectedGitignore() : 0; }
    std::size_t selectedLicense() const { return m_selectedLicense ? m_selectedLicense() : 0; }
    /** Selects chip `index` of the row (0 .gitignore, 1 licence), as a click does. */
    void selectChip(int row, std::size_t index);
    const StatusLine& status() const { return m_status; }
    DestinationSection& destination() { return m_destinationSection; }
    /** The identity card; read anew from git each time the page is shown. */
    CurrentIdentityCard* identityCard() const { return m_identityCard; }

protected:
    /** Escape does what "Cancel" does: stops a running creation, else leaves the form. */
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;

private:
    std::unique_ptr<glimra::ui::Widget> buildContent();
    void onNameChanged();
    void checkNameAvailability();
    void create(InitArgs args, bool openWhenDone);
    /** The form's "Cancel": stops the creation while one runs, else leaves the form. */
    void cancelOrLeave();
    void onCreateFinished(bool ok, std::filesystem::path destination, bool openWhenDone, std::string reason);

    vantor::SettingsStore* m_settings;
    boost::asio::any_io_executor m_workerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    std::filesystem::path m_assetsDir;
    glimra::ui::TextField* m_nameField = nullptr;
    glimra::ui::TextField* m_branchField = nullptr;
    glimra::ui::TextField* m_messageField = nullptr;
    glimra::ui::TextField* m_descriptionField = nullptr;
    glimra::ui::CheckBox* m_readmeCheck = nullptr;
    glimra::ui::CheckBox* m_openWhenDoneCheck = nullptr;
    CurrentIdentityCard* m_identityCard = nullptr;
    std::function<std::size_t()> m_selectedGitignore;
    std::function<std::size_t()> m_selectedLicense;
    std::function<void(int, std::size_t)> m_selectChip;
    StatusLine m_status;
    glimra::ui::Timer m_nameCheckTimer;
    glimra::ui::ScopedConnection m_timerConnection;
    glimra::ui::ScopedConnection m_nameChangedConnection;
    glimra::ui::ScopedConnection m_parentChangedConnection;
    StillCheckingNotice m_stillChecking { m_status };
    vantor::PathCheckChannel m_nameCheck;   // an edit of the name or the parent cancels it
    vantor::PathCheckChannel m_createCheck; // "Create repository" asks here
    bool m_creating = false;
    std::chrono::milliseconds m_creationTimeLimit;
    std::optional<std::uint64_t> m_taskId;
    std::shared_ptr<RepositoryCreationTask> m_creationTask;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    DestinationSection m_destinationSection;
};

} // namespace vantor::desktop
