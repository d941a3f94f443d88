#pragma once

#include <optional>

namespace glimra::ui {
class Window;
}

namespace vantor {

class SettingsStore;

namespace crash {
class CrashReporter;
}

/**
 * Start-up's look at the crash reports: applies the stored upload consent to
 * the reporter and compares the reports on disk with the number already seen.
 * Returns the number on disk when the user should now be asked for consent,
 * which happens once per set of new reports: never during the first run
 * (which only records, here, the reports that exist) and never once consent
 * is given. The number is stored with the answer (askCrashUploadConsent):
 * a question nobody answered is asked again at the next start.
 */
std::optional<int> reviewCrashReports(SettingsStore& settings, crash::CrashReporter& reporter);

/**
 * Asks in a modal Yes/No box on `owner` whether crash reports may be sent,
 * then stores the answer and applies it to the reporter, and stores
 * `reportsOnDisk` (reviewCrashReports) as the reports seen. Only "Yes"
 * agrees; "No" and closing the box refuse. A box the application's quit ended
 * (a signal, a logout) was not answered: nothing is stored or applied, and
 * nothing is returned. Returns the answer.
 */
std::optional<bool> askCrashUploadConsent(glimra::ui::Window* owner, SettingsStore& settings,
                                          crash::CrashReporter& reporter, int reportsOnDisk);

} // namespace vantor
