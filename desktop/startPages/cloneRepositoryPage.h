#pragma once

// CloneRepositoryPage: the form that clones a remote repository: a URL
// checked while typed, a destination (DestinationSection), the identity the
// clone writes into the new repository (as git tells it when the page shows), optional HTTPS credentials, a branch
// and three options. "Clone repository" checks the form, registers the task
// "Clone <name>" in the task registry (percent progress, cancel) and starts
// the clone on a worker; the main window leaves the form on cloneStarted and
// opens the new working tree on repositoryCloned. UI thread only.

#include "desktop/kit/page.h"
#include "desktop/startPages/destinationSection.h"
#include "desktop/startPages/formFields.h"
#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace glimra::ui {
class CheckBox;
class Kbd;
class Label;
class TextField;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

class CloneTask;
class CurrentIdentityCard;
class TaskRegistry;

class CloneRepositoryPage : public Page {
public:
    /** `settingsStore` is not owned and may be null. */
    /** The clone runs on `workerExecutor`; the destination's check in a child process of `pathChecks`. */
    CloneRepositoryPage(vantor::SettingsStore* settingsStore, boost::asio::any_io_executor workerExecutor,
                        vantor::PathCheckExecutor& pathChecks, boost::asio::any_io_executor uiExecutor,
                        const std::filesystem::path& assetsDir);
    /** Removes a task entry still held; a running clone is cancelled and reports nowhere. */
    ~CloneRepositoryPage() override;

    void setVisible(bool visible) override;

    /** Set by the main window right after construction; without it a clone shows no progress. */
    TaskRegistry* taskRegistry = nullptr;

    glimra::ui::Signal<> cloneStarted;
    glimra::ui::Signal<std::filesystem::path, bool> repositoryCloned;

    /** The "Clone repository" button. */
    void startClone();
    /** Puts the clipboard's text into the URL field. */
    void pasteFromClipboard();

    bool isCloning() const { return m_cloning; }
    glimra::ui::TextField* urlField() const { return m_urlField; }
    glimra::ui::TextField* branchField() const { return m_branchField; }
    glimra::ui::TextField* usernameField() const { return m_usernameField; }
    glimra::ui::TextField* passwordField() const { return m_passwordField; }
    glimra::ui::CheckBox* recurseSubmodulesBox() const { return m_recurseSubmodulesBox; }
    glimra::ui::CheckBox* shallowBox() const { return m_shallowBox; }
    glimra::ui::CheckBox* openWhenDoneBox() const { return m_openWhenDoneBox; }
    const StatusLine& status() const { return m_status; }
    DestinationSection& destination() { return m_destinationSection; }
    /** The identity card; read anew from git each time the page is shown. */
    CurrentIdentityCard* identityCard() const { return m_identityCard; }

private:
    std::unique_ptr<glimra::ui::Widget> buildContent();
    std::unique_ptr<glimra::ui::Widget> buildPasteRow();
    void onUrlChanged();
    void validateUrl();
    void restorePasteHint();
    void onCloneFinished(bool success, std::filesystem::path destination, bool openWhenDone, std::string errorText,
                         bool repositoryKept);
    void retryWithCredentials();

    vantor::SettingsStore* m_settingsStore;
    boost::asio::any_io_executor m_workerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    std::filesystem::path m_assetsDir;
    glimra::ui::ScopedConnection m_urlConnection;
    glimra::ui::ScopedConnection m_pasteConnections[4];
    glimra::ui::ScopedConnection m_pasteTimerConnection;
    glimra::ui::ScopedConnection m_validationTimerConnection;
    glimra::ui::TextField* m_urlField = nullptr;
    glimra::ui::TextField* m_branchField = nullptr;
    glimra::ui::TextField* m_usernameField = nullptr;
    glimra::ui::TextField* m_passwordField = nullptr;
    glimra::ui::CheckBox* m_recurseSubmodulesBox = nullptr;
    glimra::ui::CheckBox* m_shallowBox = nullptr;
    glimra::ui::CheckBox* m_openWhenDoneBox = nullptr;
    StatusLine m_status;
    glimra::ui::Label* m_pasteLabel = nullptr;
    glimra::ui::Kbd* m_pasteKeycap = nullptr;
    glimra::ui::Label* m_pasteDoneLabel = nullptr;
    glimra::ui::Widget* m_pasteRow = nullptr;
    CurrentIdentityCard* m_identityCard = nullptr;
    glimra::ui::Timer m_pasteFeedbackTimer;
    glimra::ui::Timer m_validationTimer;
    bool m_pasteFeedbackShown = false;
    bool m_cloning = false;
    bool m_credentialsRetried = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    DestinationSection m_destinationSection;
    std::optional<std::uint64_t> m_taskId;
    std::shared_ptr<CloneTask> m_cloneTask;
};

} // namespace vantor::desktop
