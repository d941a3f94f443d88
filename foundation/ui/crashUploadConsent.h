#pragma once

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
 * Returns true when the user should now be asked for consent, which happens
 * once per set of new reports: never during the first run (which only records
 * the reports that exist) and never once consent is given. The seen count is
 * stored before returning true.
 */
bool reviewCrashReports(SettingsStore& settings, crash::CrashReporter& reporter);

/**
 * Asks in a modal Yes/No box on `owner` whether crash reports may be sent,
 * then stores the answer and applies it to the reporter. Only "Yes" agrees;
 * "No" and closing the box refuse. Returns the answer.
 */
bool askCrashUploadConsent(glimra::ui::Window* owner, SettingsStore& settings, crash::CrashReporter& reporter);

} // namespace vantor
