#pragma once

// The self-update state machine. It owns no network, cryptography, storage or
// user interface: five injected interfaces do that work (update/updateFetcher.h,
// signatureVerifier.h, installerLauncher.h, updateStore.h, updatePresenter.h).
//
//  Idle ─checkForUpdates→ Checking ─→ UpToDate | Failed | Idle (skipped version)
//                             └─→ UpdateAvailable (asked) ─InstallNow/OnExit→ Downloading
//                             └─→ Downloading (autoDownload, asked afterwards)
//                             └─→ ReadyToInstall (the offer's verified installer is staged already; asked)
//  Downloading ─→ ReadyToInstall (verified, staged) | Failed
//  ReadyToInstall ─InstallNow→ Installing (installer started; checks refused from then on)
//
// Threads: every operation, signal and call into the store, launcher and
// presenter happens on the UI executor's thread. Fetching, verifying, parsing,
// downloading and hashing run as jobs on the work executor; they own copies of
// what they use and post their results back to the UI executor, where results
// for a destroyed controller are dropped.

#include "glimra/common/signal.h"
#include "update/forward.h"
#include "update/installerFile.h"
#include "update/updateTypes.h"

#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vantor::update {

class UpdateController {
public:
    /**
     * Starts nothing: no check, no timer. `presenter` is not owned and must
     * outlive the controller. Both executors must have a target.
     */
    UpdateController(UpdateConfig config, std::shared_ptr<UpdateFetcher> fetcher,
        std::shared_ptr<SignatureVerifier> verifier, std::shared_ptr<InstallerLauncher> launcher,
        std::shared_ptr<UpdateStore> store, UpdatePresenter* presenter, boost::asio::any_io_executor workExecutor,
        boost::asio::any_io_executor uiExecutor);

    /** Asks a running download to stop; jobs still running finish on their own and their results are dropped. */
    ~UpdateController();

    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    /** The automatic check: a quiet check when automatic checks are on and the interval has passed. */
    void checkIfDue();

    /**
     * Starts a check unless a check, a download or an installer start is in
     * progress. An interactive check reports failures and "up to date" to the
     * presenter and offers a version the user skipped.
     */
    void checkForUpdates(bool interactive);

    /** A verified installer newer than this program is staged and its file is there. */
    bool hasPendingUpdate() const;

    /**
     * At program exit, after the message loop: starts a staged installer that
     * is newer than this program and still matches its digest, without asking,
     * and forgets it whatever happens. A staged installer that is not newer is
     * only forgotten.
     */
    void installPendingUpdate();

private:
    void setState(UpdateState state);
    void onCheckFinished(CheckResult result, bool interactive);
    void afterUpdateFound();
    void promptAvailability();
    void onUpdateChoice(UpdateChoice choice);

    void beginDownload(bool background);
    void onDownloadFinished(DownloadResult result, bool background);
    void failDownload(const std::string& reason);
    void installIfChosen();
    void launchInstaller();
    void onInstallerChecked(PendingUpdate record, std::expected<InstallerFile, InstallerFile::Problem> file);
    void discardTamperedInstaller(const PendingUpdate& record);
    LaunchRequest makeLaunchRequest(const PendingUpdate& record) const;
    std::optional<std::filesystem::path> downloadDestination(const AppcastEntry& entry, const Artifact& artifact) const;
    bool isNewerThanRunning(const PendingUpdate& record) const;
    /** The verified installer staged is the one offered (version, kind, digest) and its file is there. */
    bool isOfferStaged() const;

    // Destroyed in reverse order: the signals first, then the liveness token,
    // after which every posted handler and held prompt callback does nothing.
    UpdateConfig m_config;
    std::shared_ptr<UpdateFetcher> m_fetcher;
    std::shared_ptr<SignatureVerifier> m_verifier;
    std::shared_ptr<InstallerLauncher> m_launcher;
    std::shared_ptr<UpdateStore> m_store;
    UpdatePresenter* m_presenter;
    boost::asio::any_io_executor m_workExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    UpdateState m_state;
    std::optional<AvailableUpdate> m_available; // the last offer; never cleared
    std::optional<UpdateChoice> m_choice;       // InstallNow or InstallOnExit
    std::shared_ptr<std::atomic<bool>> m_cancelFlag;
    std::shared_ptr<bool> m_aliveToken;

public:
    glimra::ui::Signal<UpdateState> stateChanged;
    glimra::ui::Signal<const AvailableUpdate&> updateAvailable;
    glimra::ui::Signal<DownloadProgress> downloadProgress;
    glimra::ui::Signal<const std::string&> updateError; // why a check, download or verification failed
};

} // namespace vantor::update
