/*
 * Decides at start-up whether to ask about sending crash reports, and asks. The number
 * reviewCrashReports returns is meant to come back as reportsOnDisk: storing it with the answer
 * raises the mark that the next review compares against.
 */
#include "foundation/ui/crashUploadConsent.h"

#include "foundation/crashReporter.h"
#include "foundation/settingsStore.h"
#include "glimra/ui/messageBox.h"

namespace vantor {

std::optional<int> reviewCrashReports(SettingsStore& settings, crash::CrashReporter& reporter)
{
    bool consent = settings.crashUploadConsent();
    // Applied before the early returns below, so the reporter follows the stored choice on a first
    // run too.
    reporter.setUploadsEnabled(consent);

    auto counts = reporter.reportCounts();
    auto total = static_cast<long long>(counts.pending + counts.completed);
    long long seen = settings.crashLastSeenReportCount();

    if (!settings.firstRunComplete()) {
        // The mark only rises here: with 3 seen and 2 on disk it stays 3.
        if (total > seen)
            settings.setCrashLastSeenReportCount(static_cast<int>(total));
        return std::nullopt;
    }
    // Without consent and with 2 seen, 3 reports give 3, while 2 give nothing.
    if (consent || total <= seen)
        return std::nullopt;
    return static_cast<int>(total);
}

std::optional<bool> askCrashUploadConsent(glimra::ui::Window* owner, SettingsStore& settings,
                                          crash::CrashReporter& reporter, int reportsOnDisk)
{
    glimra::ui::MessageBox box(
        owner, "Send crash reports?",
        "Vantor closed unexpectedly the last time it ran, and a crash report was saved on this computer.\n\n"
        "Send crash reports to help fix problems like this?",
        glimra::ui::MessageBox::Buttons::YesNo);
    const int answer = box.exec();
    if (!box.answered())
        return std::nullopt;
    const bool consent = answer == 1;
    settings.setCrashUploadConsent(consent);
    reporter.setUploadsEnabled(consent);
    settings.setCrashLastSeenReportCount(reportsOnDisk);
    return consent;
}

} // namespace vantor
