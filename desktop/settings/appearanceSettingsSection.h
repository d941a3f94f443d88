#pragma once

// The second section of the settings page: theme variant, accent, UI font and
// size, date format, and the two ref-name grouping switches. Each control
// writes its setting the moment the user changes it. Theme, accent, font and
// date format take effect at the next start; the grouping switches take
// effect at once, through onAppearanceChanged. The section keeps no widgets:
// every build reads the store again; what it cannot read shows its default,
// and the section says so under its header.
//
// UI thread only.

#include "desktop/settings/settingsCards.h"

#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

struct Palette;

class AppearanceSettingsSection {
public:
    /** `store` is not owned and must outlive the section. */
    AppearanceSettingsSection(vantor::SettingsStore* store, boost::asio::any_io_executor uiExecutor,
                              const std::filesystem::path& assetsDir);
    ~AppearanceSettingsSection();
    AppearanceSettingsSection(const AppearanceSettingsSection&) = delete;
    AppearanceSettingsSection& operator=(const AppearanceSettingsSection&) = delete;

    /** The page's rebuild request; posted after a change, never run inside the handler that made it. */
    void setOnChanged(std::function<void()> callback);
    /** Called at once after a grouping switch was written. */
    void setOnAppearanceChanged(std::function<void()> callback);

    /** The header, then the theme, appearance and sidebar-and-history cards, each followed by 16. */
    void build(const AddSettingsItem& addItem, const AddSettingsSpacing& addSpacing, const Palette& palette);

    // What the controls write (for the tests as for the clicks).
    void selectThemeVariant(const std::string& id);
    void selectAccent(const std::string& id);

    /** The widget the section's cards live in; a write that fails is told in a toast on its window. */
    glimra::ui::Widget* host = nullptr;

private:
    /** What the controls show: the stored values, the defaults for those not stored. */
    struct ShownValues {
        std::string themeVariant = "tideMinimal"; // not the system's colour mode: the light variant until the user picks
        std::string accent = "sky";
        std::string uiFontFamily = "Inter";
        std::optional<int> uiFontSize;
        std::string dateFormat = "relative";
        bool groupBySlash = true;
        bool groupByDash = true;
    };

    ShownValues readShownValues();
    SettingsItem buildHeader(const Palette& palette);
    SettingsItem buildThemeCard(const Palette& palette);
    SettingsItem buildAppearanceCard(const Palette& palette);
    SettingsItem buildSidebarHistoryCard(const Palette& palette);
    void notifyChanged();
    /**
     * Runs a settings write; one that fails is told in a toast and the page
     * is not built again (its reads would meet the same failure).
     */
    bool save(const std::string& what, const std::function<void()>& write);

    vantor::SettingsStore* m_store;
    boost::asio::any_io_executor m_uiExecutor;
    std::filesystem::path m_assetsDir;
    std::function<void()> m_onChanged;
    std::function<void()> m_onAppearanceChanged;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ShownValues m_shown; // read by each build
};

/** The index of the first option equal to `value` (bytes, no folding); 0 when none is. */
std::size_t optionIndex(const std::string (&options)[3], const std::string& value);

} // namespace vantor::desktop
