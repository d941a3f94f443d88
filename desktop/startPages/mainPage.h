#pragma once

// MainPage: the welcome page shown while no repository is open. The logo, a
// subtitle, three action cards ("Open repository", "Clone from URL", "New
// repository") and the recent repositories, newest first, in one centred
// column 700 px wide. It opens nothing itself: the main window connects its
// signals. The widget tree is rebuilt from the settings store each time the
// page is shown and on refresh(). UI thread only.

#include "glimra/common/connection.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/widget.h"

#include <chrono>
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
    /**
     * The main window checks the folder of the recent repository stored as
     * `localPath` before it opens it (none: no check of a recent one waits).
     * Once a check has taken a second, as on a share that stopped answering,
     * that row says "Still checking…" in place of its time until the check
     * ends.
     */
    void setChecking(std::optional<std::string> localPath);
    const std::optional<std::string>& checking() const { return m_checking; }
    /** The stored folder whose row says "Still checking…" now; none when no row does. */
    std::optional<std::string> stillChecking() const;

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
    glimra::ui::Widget* m_recentList = nullptr; // the list of the last rebuild, while there is one
    std::optional<std::string> m_checking;
    bool m_stillChecking = false;
    std::chrono::steady_clock::time_point m_checkStartedAt; // the UI loop's clock
    glimra::ui::Timer m_checkTimer;
    glimra::ui::ScopedConnection m_checkTimerConnection;
    glimra::ui::ScopedConnection m_openConnection;
    glimra::ui::ScopedConnection m_cloneConnection;
    glimra::ui::ScopedConnection m_newConnection;
    glimra::ui::ScopedConnection m_recentConnection;
};

} // namespace vantor::desktop
