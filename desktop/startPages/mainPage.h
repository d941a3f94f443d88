#pragma once

// MainPage: the welcome page shown while no repository is open. The logo, a
// subtitle, three action cards ("Open repository", "Clone from URL", "New
// repository") and the recent repositories, newest first, in one centred
// column 700 px wide. It opens nothing itself: the main window connects its
// signals. The widget tree is rebuilt from the settings store each time the
// page is shown and on refresh(). UI thread only.

#include "glimra/common/connection.h"
#include "glimra/ui/widget.h"

#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

/** The page's copy of one recent-repositories row, texts as stored. */
struct RecentRepoEntry {
    std::string name;
    std::string remote;
    std::string localPath;
    std::string lastOpened;
};

class MainPage : public glimra::ui::Widget {
public:
    /** `settings` is not owned and may be null (then the list stays empty). */
    MainPage(const std::filesystem::path& assetsDir, vantor::SettingsStore* settings);
    ~MainPage() override;

    /** Re-reads the recent repositories and rebuilds the page. */
    void refresh();

    const std::vector<RecentRepoEntry>& entries() const { return m_entries; }
    /** Why the last read of the list failed ("database is locked"); the page then keeps the list it read before. */
    const std::optional<std::string>& recentListUnread() const { return m_recentListUnread; }

    glimra::ui::Signal<> openRequested;
    glimra::ui::Signal<> cloneRequested;
    glimra::ui::Signal<> newRequested;
    /** A recent repository was clicked; carries its folder. */
    glimra::ui::Signal<std::filesystem::path> repositoryChosen;

protected:
    void visibilityChangedEvent(glimra::ui::VisibilityChangedEvent& event) override;

private:
    void loadRecentRepositories();
    void rebuild();
    void buildColumn(glimra::ui::Widget& column);
    std::unique_ptr<glimra::ui::Widget> buildLogo();
    std::unique_ptr<glimra::ui::Widget> buildSubtitle();
    std::unique_ptr<glimra::ui::Widget> buildActionCards();
    std::unique_ptr<glimra::ui::Widget> buildRecentHeader();
    std::unique_ptr<glimra::ui::Widget> buildRecentReposList();

    std::filesystem::path m_assetsDir;
    vantor::SettingsStore* m_settings;
    std::vector<RecentRepoEntry> m_entries;
    std::optional<std::string> m_recentListUnread;
    glimra::ui::ScopedConnection m_openConnection;
    glimra::ui::ScopedConnection m_cloneConnection;
    glimra::ui::ScopedConnection m_newConnection;
    glimra::ui::ScopedConnection m_recentConnection;
};

} // namespace vantor::desktop
