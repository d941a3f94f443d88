#pragma once

// The settings page: one scrollable column, 820 px wide and left-aligned,
// under a breadcrumb, holding what the git environment, appearance and
// key-binding sections build. The page holds no settings of its own. It
// rebuilds the whole column each time it is shown and after every change a
// section reports (posted, so a section may ask from a handler of a widget the
// rebuild deletes), and scrolls to a section on request.
//
// UI thread only.

#include "desktop/kit/page.h"
#include "desktop/settings/appearanceSettingsSection.h"
#include "desktop/settings/gitEnvSettingsSection.h"
#include "desktop/settings/keyBindingsSettingsSection.h"

#include <boost/asio/any_io_executor.hpp>

#include <array>
#include <filesystem>
#include <memory>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

class CommandRegistry;
class KeyMapManager;

class SettingsPage : public Page {
public:
    /** None of the pointers is owned; they must outlive the page. Builds the content at once. */
    SettingsPage(vantor::SettingsStore* store, boost::asio::any_io_executor workerExecutor,
        boost::asio::any_io_executor uiExecutor, const std::filesystem::path& assetsDir,
        const CommandRegistry* registry, KeyMapManager* keyMap);
    ~SettingsPage() override;

    enum Section : int { gitEnvironment = 0, appearance = 1, keyBindings = 2 };

    /** Scrolls so that the section's first widget is at the top; any other index does nothing. */
    void scrollToSection(int index);
    /** Reads the settings again and rebuilds the page, once what is queued on the UI thread has run. */
    void refresh() { scheduleRebuild(); }
    /** The main window's callback for the grouping switches, called at once when one changes. */
    void setOnAppearanceChanged(std::function<void()> callback);

    /** The user wants to leave: the breadcrumb's back link, or Escape. */
    glimra::ui::Signal<> closeRequested;

    /** The content y of each section's first widget, as the last build placed it. */
    const std::array<int, 3>& sectionOffsets() const { return m_sectionOffsets; }

    GitEnvSettingsSection& gitEnvSection() { return m_gitEnvSection; }
    AppearanceSettingsSection& appearanceSection() { return m_appearanceSection; }
    KeyBindingsSettingsSection& keyBindingsSection() { return m_keyBindingsSection; }

    static constexpr int columnWidth = 820;

protected:
    void visibilityChangedEvent(glimra::ui::VisibilityChangedEvent& event) override;

private:
    std::unique_ptr<glimra::ui::Widget> buildContent();
    void rebuildContent();
    void scheduleRebuild();

    GitEnvSettingsSection m_gitEnvSection;
    AppearanceSettingsSection m_appearanceSection;
    KeyBindingsSettingsSection m_keyBindingsSection;
    std::array<int, 3> m_sectionOffsets {};
    boost::asio::any_io_executor m_uiExecutor;
    glimra::ui::ScopedConnection m_backConnection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantor::desktop
