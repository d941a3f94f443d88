/*
 * Hands the stored upload consent to the crash reporter and tells whether reports not yet counted
 * as seen call for asking the user.
 */
#include "app/crashUploadConsent.h"

#include "app/crashReporter.h"
#include "app/settingsStore.h"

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
    // Stored before any answer: 3 reports against 2 seen give true once, then false while there
    // are 3.
    settings.setCrashLastSeenReportCount(static_cast<int>(total));
    return true;
}

} // namespace vantor
