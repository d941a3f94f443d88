/*
 * Turns the store's counts of waiting changes into sentences and shows them in a modal box. One
 * text function serves both the first wording and a timer that reads the store again, so the box
 * changes to the saved wording once nothing waits. The timer's handler borrows this call's locals
 * by reference, which holds because exec() keeps them alive until the box closes.
 */
#include "foundation/ui/settingsNotSavedAtQuit.h"

#include "glimra/ui/application.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/timer.h"

namespace vantor {

namespace {

std::string countedChanges(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " change to the settings" : " changes to the settings");
}

/** The box's words for what the store keeps now. */
std::string currentText(SettingsStore& settings, const std::filesystem::path& db)
{
    const std::string unsaved = settingsNotSavedAtQuitText(settings.whyChangesWait(), db);
    return unsaved.empty() ? settingsSavedAtQuitText() : unsaved;
}

} // namespace

std::string settingsNotSavedAtQuitText(const SettingsStore::WaitingChanges& why, const std::filesystem::path& db)
{
    const std::string notWritten = why.databaseFailure.empty()
        ? "another program holds the settings database " + db.string()
        : "the settings database " + db.string() + " could not be written (" + why.databaseFailure + ")";
    const std::string noFile = "the file that keeps them for the next start could not be written (" + why.fileFailure + ")";
    std::string text;
    // For inFile 1 this reads "1 change to the settings is not saved: ..." and ends with "saves it
    // the next time it starts."
    if (why.inFile > 0)
        text = countedChanges(why.inFile) + (why.inFile == 1 ? " is" : " are") + " not saved: " + notWritten + ". Vantor saves "
            + (why.inFile == 1 ? "it" : "them") + " the next time it starts.";
    // With inFile 2 and inNoFile 1 this appends "1 more could not be kept"; the sentence before
    // has named the database's trouble, so only the file's is added.
    if (why.inNoFile > 0 && why.inFile > 0)
        text += " " + std::to_string(why.inNoFile) + " more could not be kept: " + noFile + ".";
    else if (why.inNoFile > 0)
        text = countedChanges(why.inNoFile) + " could not be kept: " + notWritten + ", and " + noFile + ".";
    return text;
}

std::string settingsSavedAtQuitText() { return "The changes to the settings that waited for the settings database are saved."; }

void showSettingsNotSavedAtQuit(SettingsStore& settings, const std::filesystem::path& db, const std::function<void()>& shown)
{
    auto* app = glimra::ui::Application::instance();
    if (!app || app->isQuittingUnattended())
        return;
    const std::string text = settingsNotSavedAtQuitText(settings.whyChangesWait(), db);
    if (text.empty())
        return;
    glimra::ui::MessageBox box(nullptr, "Vantor", text, glimra::ui::MessageBox::Buttons::Ok);
    // The store tries what waits every while: the box says what is true as it is read.
    glimra::ui::Timer follow(SettingsStore::retryInterval);
    // Declared after the box, the timer is destroyed before it, so the handler never meets a box
    // that is gone.
    follow.onExpired().connect([&] {
        if (std::string now = currentText(settings, db); now != box.text())
            box.setText(now);
    });
    // Runs at the first turn of the box's loop, which starts once the box is shown.
    if (shown)
        app->post(shown);
    box.exec();
}

} // namespace vantor
