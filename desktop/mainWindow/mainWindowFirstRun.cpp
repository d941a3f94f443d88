// The first-run scan: its probes, its dialog and the storing of what it found.

#include "desktop/mainWindow/mainWindow.h"

#include "desktop/firstRun/firstRunDialog.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/probes/probeResults.h"
#include "glimra/ui/applicationImpl.h"

namespace vantor::desktop {

void MainWindow::runFirstRun()
{
    // Asked for as the client quits (a signal as it started, or what was posted ran after the loop), the setup
    // waits for the next start: its dialog would not show, and nothing would be found.
    if (const auto* app = glimra::ui::Application::instance(); app && app->platform().isQuitting())
        return;
    auto context = std::make_shared<ProbeContext>();
    std::vector<std::unique_ptr<ProbeTask>> probes;
    probes.reserve(10);
    probes.push_back(std::make_unique<ResolveGitPathsProbe>(context));
    probes.push_back(std::make_unique<GitVersionsProbe>(context));
    probes.push_back(std::make_unique<GlobalGitConfigProbe>(context));
    probes.push_back(std::make_unique<AuthorIdentityProbe>(context));
    probes.push_back(std::make_unique<SshKeysProbe>());
    probes.push_back(std::make_unique<SshAgentProbe>());
    probes.push_back(std::make_unique<CredentialHelperProbe>(context));
    probes.push_back(std::make_unique<HostingKeychainProbe>());
    probes.push_back(std::make_unique<CommitSigningProbe>(context));
    probes.push_back(std::make_unique<GpgKeyAccessProbe>());

    // One worker for the whole scan: the probes run strictly one after another.
    const boost::asio::any_io_executor worker = m_nextWorkerExecutor();
    FirstRunDialog dialog(this, std::move(probes), worker, m_uiExecutor, assetsDir());
    dialog.exec();
    // Continue, Cancel and a closed window all store what was found, and the setup is done. A quit (a signal, a
    // logout) is nobody's answer: the setup waits for the next start, which finds it all again.
    if (!dialog.answered())
        return;
    storeProbeResults(dialog.takeResults());
}

void MainWindow::storeProbeResults(const std::vector<ProbeTask::Result>& results)
{
    // Not saved, the setup runs again at the next start.
    if (m_settingsStore)
        saveSettings(this, assetsDir(), "What the first-run setup found",
                     [&] { vantor::desktop::storeProbeResults(*m_settingsStore, results); });
}

} // namespace vantor::desktop
