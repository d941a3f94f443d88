#include "foundation/ui/crashUploadConsent.h"

#include "foundation/crashReporter.h"
#include "foundation/settingsStore.h"
#include "glimra/ui/messageBox.h"

namespace vantor {

bool reviewCrashReports(SettingsStore& settings, crash::CrashReporter& reporter)
{
    bool consent = settings.crashUploadConsent();
    reporter.setUploadsEnabled(consent);

    auto counts = reporter.reportCounts();
    auto total = static_cast<long long>(counts.pending + counts.completed);
    long long seen = settings.crashLastSeenReportCount();

    if (!settings.firstRunComplete()) {
        if (total > seen)
            settings.setCrashLastSeenReportCount(static_cast<int>(total));
        return false;
    }
    if (consent || total <= seen)
        return false;
    settings.setCrashLastSeenReportCount(static_cast<int>(total));
    return true;
}

bool askCrashUploadConsent(glimra::ui::Window* owner, SettingsStore& settings, crash::CrashReporter& reporter)
{
    const int answer = glimra::ui::MessageBox::showModal(
        owner, "Send crash reports?",
        "Vantor closed unexpectedly the last time it ran, and a crash report was saved on this computer.\n\n"
        "Send crash reports to help fix problems like this?",
        glimra::ui::MessageBox::Buttons::YesNo);
    const bool consent = answer == 1;
    settings.setCrashUploadConsent(consent);
    reporter.setUploadsEnabled(consent);
    return consent;
}

} // namespace vantor
