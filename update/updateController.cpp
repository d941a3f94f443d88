/*
 * Drives an update from check to installer start as a chain of short steps on the UI executor,
 * where each slow step is a job on the work executor that posts its result to the next handler. A
 * check leaves its offer in m_available, the user's answer waits in m_choice, and a verified
 * download becomes the store's pending record. Installation reads only that record, so it also
 * works for an installer staged by an earlier run. The state decides which requests are refused
 * and whether an answer leads to a download or straight to the installer.
 */
#include "update/updateController.h"

#include "common/ifAlive.h"
#include "glimra/common/logging.h"
#include "update/downloadUpdate.h"
#include "update/fetchAppcast.h"
#include "update/installerLauncher.h"
#include "update/integrity.h"
#include "update/signatureVerifier.h"
#include "update/updateFetcher.h"
#include "update/updatePresenter.h"
#include "update/updateStore.h"

#include <boost/asio/post.hpp>

#include <exception>

namespace vantor::update {
namespace {

// This text goes to updateError observers, while the three below are shown to the user through the
// presenter.
constexpr std::string_view verificationFailed = "checksum verification failed";
constexpr std::string_view discardedMessage = "Downloaded update failed verification and was discarded.";
constexpr std::string_view missingMessage = "The downloaded update is missing.";
constexpr std::string_view notPreparedMessage
    = "The downloaded update could not be prepared for installation. It is kept; try again later.";

} // namespace

UpdateController::UpdateController(UpdateConfig config, std::shared_ptr<UpdateFetcher> fetcher,
    std::shared_ptr<SignatureVerifier> verifier, std::shared_ptr<InstallerLauncher> launcher,
    std::shared_ptr<UpdateStore> store, UpdatePresenter* presenter, boost::asio::any_io_executor workExecutor,
    boost::asio::any_io_executor uiExecutor)
    : m_config(std::move(config))
    , m_fetcher(std::move(fetcher))
    , m_verifier(std::move(verifier))
    , m_launcher(std::move(launcher))
    , m_store(std::move(store))
    , m_presenter(presenter)
    , m_workExecutor(std::move(workExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_state(UpdateState::Idle)
    , m_aliveToken(std::make_shared<bool>(true))
{
}

UpdateController::~UpdateController()
{
    // The flag is null until the first download. The job shares ownership of it, so the flag can
    // still be read after the controller is gone.
    if (m_cancelFlag)
        m_cancelFlag->store(true);
}

void UpdateController::setState(UpdateState state)
{
    // Setting the current state again emits nothing. Otherwise the state is stored before the
    // signal, so an observer that calls back into the controller meets the new state.
    if (state == m_state)
        return;
    m_state = state;
    stateChanged.emit(state);
}

// [SECTION] Checking

void UpdateController::checkIfDue()
{
    if (!m_store->automaticChecks())
        return;
    if (const auto last = m_store->lastCheck()) {
        // With a last check at 10:00 and an interval of 3600 seconds, a call at 10:59 returns and
        // one at 11:00 checks. With no recorded check, the check starts at once.
        if (std::chrono::system_clock::now() < *last + m_store->checkInterval())
            return;
    }
    checkForUpdates(false);
}

void UpdateController::checkForUpdates(bool interactive)
{
    // ReadyToInstall is not refused: a check may run while an installer is staged, and
    // afterUpdateFound recognises that installer if the same update is offered again.
    if (m_state == UpdateState::Checking || m_state == UpdateState::Downloading || m_state == UpdateState::Installing)
        return;
    setState(UpdateState::Checking);

    auto finished = ifAlive(m_aliveToken,
        [this, interactive](CheckResult result) { onCheckFinished(std::move(result), interactive); });
    // The captures are evaluated here, on the UI thread, so installerKind is not called from the
    // worker. The job never touches `this`; its shared pointers keep the fetcher and verifier
    // alive even if the controller goes first.
    boost::asio::post(m_workExecutor,
        [fetcher = m_fetcher, verifier = m_verifier, ui = m_uiExecutor, url = m_config.appcastUrl,
            channel = m_config.channel, version = m_config.currentVersion, platform = currentPlatform(),
            kind = m_launcher->installerKind(), finished = std::move(finished)]() mutable {
            CheckResult result;
            try {
                result = fetchAppcast(*fetcher, *verifier, url, channel, version, platform, kind);
            } catch (const std::exception& error) {
                // Nothing may escape onto the worker; a check that threw is a failed check.
                result = CheckResult {};
                result.error = error.what();
            }
            boost::asio::post(ui, [finished = std::move(finished), result = std::move(result)]() mutable {
                finished(std::move(result));
            });
        });
}

// Sorts a check result in a fixed order: failure, nothing to offer, skipped version, offer. The
// check time is stored after the failure test, so a failed check leaves the next automatic one
// due, while a check that finds only a skipped version counts as done.
void UpdateController::onCheckFinished(CheckResult result, bool interactive)
{
    if (!result.ok) {
        setState(UpdateState::Failed);
        updateError.emit(result.error);
        glimra::logWarning() << "UpdateController: update check failed: " << result.error;
        if (interactive)
            m_presenter->showError("Update check failed: " + result.error);
        return; // the interval keeps counting from the last successful check
    }
    m_store->setLastCheck(std::chrono::system_clock::now());
    // A newer entry without an artifact also ends here, as there is nothing to download for this
    // platform and installer kind.
    if (!result.entry || !result.newer || !result.artifact) {
        setState(UpdateState::UpToDate);
        if (interactive)
            m_presenter->showUpToDate();
        return;
    }
    if (!interactive && !result.entry->mandatory) {
        const auto skipped = m_store->skippedVersion();
        // Only the exact version is silenced: after skipping 2.1, a quiet check stays silent about
        // 2.1 but offers 2.2. Mandatory entries and interactive checks bypass this test.
        if (skipped && compareVersions(*skipped, result.entry->version) == 0) {
            setState(UpdateState::Idle);
            return;
        }
    }
    m_available = AvailableUpdate { std::move(*result.entry), std::move(*result.artifact) };
    updateAvailable.emit(*m_available);
    afterUpdateFound();
}

void UpdateController::afterUpdateFound()
{
    // This comes before the autoDownload test, so a staged installer is reused whichever way that
    // preference is set.
    if (isOfferStaged()) {
        // Kept after its start failed, or put off: the same verified installer, not downloaded again.
        glimra::logInfo() << "UpdateController: the installer of " << versionToString(m_available->entry.version)
                          << " is staged already";
        m_choice.reset();
        setState(UpdateState::ReadyToInstall);
        promptAvailability();
        return;
    }
    if (m_store->autoDownload()) {
        // Clears the answer to an earlier offer, so that an old InstallNow cannot apply to this
        // download; the prompt that follows it sets a new one.
        m_choice.reset();
        beginDownload(true); // the user is asked once the installer is staged
        return;
    }
    promptAvailability();
}

void UpdateController::promptAvailability()
{
    if (!m_available)
        return;
    if (m_state != UpdateState::ReadyToInstall)
        setState(UpdateState::UpdateAvailable); // a staged download keeps ReadyToInstall, so the answer uses it
    // The presenter may hold this callback for as long as the prompt is open, even past the
    // controller's life, hence the liveness guard around `this`.
    auto answer = std::function<void(UpdateChoice)>(
        ifAlive(m_aliveToken, [this](UpdateChoice choice) { onUpdateChoice(choice); }));
    m_presenter->promptUpdate(m_available->entry, m_available->entry.mandatory, std::move(answer));
}

void UpdateController::onUpdateChoice(UpdateChoice choice)
{
    switch (choice) {
    case UpdateChoice::InstallNow:
    case UpdateChoice::InstallOnExit:
        // An answer to an older prompt must not start a second download or installer.
        if (m_state == UpdateState::Downloading || m_state == UpdateState::Installing)
            return;
        // Stored before either branch, because installIfChosen reads it: at once when the
        // installer is staged, or from onDownloadFinished once the download has been verified.
        m_choice = choice;
        if (m_state == UpdateState::ReadyToInstall)
            installIfChosen();
        else
            beginDownload(false);
        return;
    case UpdateChoice::SkipVersion:
        // The skipped version is persistent, so later quiet checks, also in other runs, compare
        // against it. RemindLater below stores nothing.
        if (m_available)
            m_store->setSkippedVersion(m_available->entry.version);
        setState(UpdateState::Idle);
        return;
    case UpdateChoice::RemindLater:
        setState(UpdateState::Idle);
        return;
    }
}

// [SECTION] Downloading

std::optional<std::filesystem::path> UpdateController::downloadDestination(
    const AppcastEntry& entry, const Artifact& artifact) const
{
    // The version and the URL both come from the feed, so the path built from them may be refused;
    // beginDownload treats an empty result as a failed download and fetches nothing.
    return confinedDownloadPath(
        m_config.downloadDir, versionToString(entry.version), installerFileName(artifact.url, artifact.kind));
}

// `background` decides what follows a verified download: true asks the user then, false acts on
// the answer already in m_choice.
void UpdateController::beginDownload(bool background)
{
    if (!m_available)
        return;
    const auto destination = downloadDestination(m_available->entry, m_available->artifact);
    if (!destination) {
        failDownload("unsafe installer file name \"" + installerFileName(m_available->artifact.url, m_available->artifact.kind) + '"');
        return;
    }
    setState(UpdateState::Downloading);
    m_cancelFlag = std::make_shared<std::atomic<bool>>(false); // the previous flag is only released

    // The fetcher may call this from any thread, so it uses only its own copies of the executor
    // and a weak token. `this` is dereferenced solely in the posted handler, on the UI thread and
    // behind the liveness check.
    std::function<void(DownloadProgress)> progress = [this, ui = m_uiExecutor, alive = std::weak_ptr(m_aliveToken)](
                                                         DownloadProgress value) {
        boost::asio::post(ui, ifAlive(alive, [this, value] {
            m_presenter->showProgress(value);
            downloadProgress.emit(value);
        }));
    };
    auto finished = ifAlive(m_aliveToken,
        [this, background](DownloadResult result) { onDownloadFinished(std::move(result), background); });
    // URL, destination, digest and size are copied, so the job does not depend on m_available,
    // which belongs to the UI thread.
    boost::asio::post(m_workExecutor,
        [fetcher = m_fetcher, ui = m_uiExecutor, url = m_available->artifact.url, destination = *destination,
            sha256 = m_available->artifact.sha256, size = m_available->artifact.size, progress = std::move(progress),
            cancel = m_cancelFlag, finished = std::move(finished)]() mutable {
            DownloadResult result;
            try {
                result = downloadUpdate(*fetcher, url, destination, sha256, size, progress, cancel);
            } catch (const std::exception& error) {
                result = DownloadResult {};
                // The result is rebuilt from scratch here, so the path has to be filled in again.
                result.path = destination;
                result.error = error.what();
            }
            boost::asio::post(ui, [finished = std::move(finished), result = std::move(result)]() mutable {
                finished(std::move(result));
            });
        });
}

void UpdateController::onDownloadFinished(DownloadResult result, bool background)
{
    // Two failures are kept apart: without `ok` the download's own reason is shown, while `ok`
    // without `verified` means the content was rejected and gets the fixed discard message.
    if (!result.ok) {
        failDownload(result.error);
        return;
    }
    if (!result.verified) {
        // The download job has already deleted the file that failed.
        setState(UpdateState::Failed);
        updateError.emit(result.error);
        glimra::logError() << "UpdateController: update verification failed for " << result.path;
        m_presenter->showError(std::string(discardedMessage));
        return;
    }
    // The record must be stored before installIfChosen runs, because launchInstaller takes the
    // path and digest from the store and does nothing without a verified record.
    if (m_available) {
        m_store->setPendingUpdate(PendingUpdate { m_available->entry.version, result.path, m_available->artifact.kind,
            true, m_available->artifact.sha256 });
    }
    setState(UpdateState::ReadyToInstall);
    // The state is already ReadyToInstall, so the answer to this prompt goes to installIfChosen
    // and not to a second download.
    if (background)
        promptAvailability();
    else
        installIfChosen();
}

// The user sees this error for background downloads too, unlike a failed quiet check, which is
// only logged and signalled.
void UpdateController::failDownload(const std::string& reason)
{
    setState(UpdateState::Failed);
    updateError.emit(reason);
    glimra::logWarning() << "UpdateController: update download failed: " << reason;
    m_presenter->showError("Update download failed: " + reason);
}

// [SECTION] Installing

bool UpdateController::isOfferStaged() const
{
    const auto record = m_store->pendingUpdate();
    // The digest is compared as well as the version: if the feed offers the same version with a
    // different file, the staged one no longer matches and the new file is downloaded.
    return m_available && record && record->verified && compareVersions(record->version, m_available->entry.version) == 0
        && record->kind == m_available->artifact.kind && digestMatches(record->sha256, m_available->artifact.sha256)
        && installerPresent(record->installerPath);
}

bool UpdateController::isNewerThanRunning(const PendingUpdate& record) const
{
    // Strictly newer: running 2.0 with a record of 2.0 compares as 0 and gives false, so an
    // installer whose version is already running is not started again.
    return compareVersions(m_config.currentVersion, record.version) < 0;
}

LaunchRequest UpdateController::makeLaunchRequest(const PendingUpdate& record) const
{
    // The descriptor keeps its default of -1 here; both callers set it after the file has been
    // opened and verified.
    LaunchRequest request;
    request.installerPath = record.installerPath;
    request.kind = record.kind;
    request.forwardedPath = m_config.forwardedPath;
    request.launchFlag = true;
    return request;
}

void UpdateController::installIfChosen()
{
    if (m_choice == UpdateChoice::InstallNow)
        launchInstaller(); // InstallOnExit leaves it staged for installPendingUpdate
}

// Works from the stored record rather than m_available and, after quick checks, hands the hashing
// to the worker. The launch itself happens later, in onInstallerChecked.
void UpdateController::launchInstaller()
{
    auto record = m_store->pendingUpdate();
    if (!record || !record->verified)
        return;
    if (!isNewerThanRunning(*record)) {
        m_store->setPendingUpdate(std::nullopt); // staged by an older run; this program is already as new
        return;
    }
    if (!installerPresent(record->installerPath)) {
        setState(UpdateState::Failed);
        m_presenter->showError(std::string(missingMessage));
        return; // the record stays for installPendingUpdate
    }
    // Entered before the job is posted, so that while the file is being hashed a second answer
    // cannot start another installer and a new check is refused.
    setState(UpdateState::Installing);
    // Hashing a large installer must not stall the UI thread.
    auto checked = ifAlive(m_aliveToken,
        [this](PendingUpdate record, std::expected<InstallerFile, InstallerFile::Problem> file) {
            onInstallerChecked(std::move(record), std::move(file));
        });
    boost::asio::post(m_workExecutor,
        [record = std::move(*record), ui = m_uiExecutor, checked = std::move(checked)]() mutable {
            auto file = InstallerFile::openVerified(record.installerPath, record.sha256);
            boost::asio::post(ui,
                [record = std::move(record), file = std::move(file), checked = std::move(checked)]() mutable {
                    checked(std::move(record), std::move(file));
                });
        });
}

void UpdateController::onInstallerChecked(
    PendingUpdate record, std::expected<InstallerFile, InstallerFile::Problem> file)
{
    // The file was present when launchInstaller looked, but it can vanish before the worker opens
    // it.
    if (!file && file.error() == InstallerFile::Problem::Missing) {
        setState(UpdateState::Failed);
        m_presenter->showError(std::string(missingMessage));
        return;
    }
    if (!file && file.error() == InstallerFile::Problem::NoSealedCopy) {
        setState(UpdateState::Failed);
        m_presenter->showError(std::string(notPreparedMessage));
        return; // the verified file and its record stay for the next try
    }
    // Missing and NoSealedCopy must be handled above, because whatever error remains is treated as
    // tampering and deletes the file.
    if (!file) {
        discardTamperedInstaller(record);
        setState(UpdateState::Failed);
        updateError.emit(std::string(verificationFailed));
        m_presenter->showError(std::string(discardedMessage));
        return;
    }
    auto request = makeLaunchRequest(record);
    // `file` has to stay alive until launch returns, since the launcher may run the installer from
    // this descriptor.
    request.installerDescriptor = file->descriptor();
    // A true value here is an error; success falls through and leaves the state at Installing.
    if (const auto error = m_launcher->launch(request)) {
        setState(UpdateState::Failed);
        m_presenter->showError("Failed to start the installer: " + error.message());
        return; // the record stays: installPendingUpdate tries once more at exit
    }
    // Cleared before the callback: if that ends the program, installPendingUpdate finds no record
    // and does not start the installer a second time.
    m_store->setPendingUpdate(std::nullopt);
    if (m_config.onInstallerLaunched)
        m_config.onInstallerLaunched();
}

void UpdateController::discardTamperedInstaller(const PendingUpdate& record)
{
    glimra::logError() << "UpdateController: update verification failed for " << record.installerPath;
    std::error_code ignored;
    // The error code overload keeps a failed deletion from throwing. The record is dropped either
    // way, so isOfferStaged turns false and a later offer is downloaded afresh.
    std::filesystem::remove(record.installerPath, ignored);
    m_store->setPendingUpdate(std::nullopt);
}

// Runs start to finish on the calling thread, because handlers posted to an ended message loop
// would not run. It neither consults m_choice nor uses the presenter; the stored record alone
// decides.
void UpdateController::installPendingUpdate()
{
    const auto record = m_store->pendingUpdate();
    if (!record || !record->verified)
        return;
    if (!isNewerThanRunning(*record)) {
        glimra::logInfo() << "UpdateController: dropping the staged installer of " << versionToString(record->version)
                          << ", not newer than the running " << versionToString(m_config.currentVersion);
        m_store->setPendingUpdate(std::nullopt);
        return;
    }
    // The message loop has ended, so the installer is hashed here, right before it starts.
    auto file = InstallerFile::openVerified(record->installerPath, record->sha256);
    if (!file && file.error() == InstallerFile::Problem::Tampered) {
        discardTamperedInstaller(*record);
        return;
    }
    if (!file && file.error() == InstallerFile::Problem::NoSealedCopy)
        return; // nothing wrong with the file: the next exit tries again
    // With the two cases above handled, the remaining problem is a missing file.
    if (!file) {
        m_store->setPendingUpdate(std::nullopt); // gone: nothing to start
        return;
    }
    auto request = makeLaunchRequest(*record);
    request.installerDescriptor = file->descriptor();
    m_launcher->launch(request);
    // Dropped whatever launch returned, so a start that fails at exit is not repeated by later
    // runs.
    m_store->setPendingUpdate(std::nullopt);
}

bool UpdateController::hasPendingUpdate() const
{
    const auto record = m_store->pendingUpdate();
    // Looks at the record and the file's presence without hashing, so installPendingUpdate can
    // still reject the file after this returned true.
    return record && record->verified && isNewerThanRunning(*record) && installerPresent(record->installerPath);
}

} // namespace vantor::update
