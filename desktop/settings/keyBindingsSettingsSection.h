#pragma once

// The third section of the settings page: every command, grouped by its
// category, with its chord as keycaps. A click on a chord records a new one
// through the window's key filter (installed the first time, never removed),
// until the section is hidden; a chord another command already has, or a key
// the stored form cannot name, is refused with a message under the row; "Clear" unbinds, "Reset to defaults" brings the preset back. Every
// write goes through the key map manager, whose `changed` signal brings the
// rebuild; the section stores nothing itself.
//
// UI thread only.

#include "desktop/settings/settingsCards.h"
#include "glimra/common/connection.h"
#include "glimra/ui/shortcut.h"

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace glimra::ui {
class Widget;
}

namespace vantor::desktop {

class CommandRegistry;
class KeyMapManager;
struct Command;
struct Palette;

class KeyBindingsSettingsSection {
public:
    /** Neither pointer is owned; either may be null. */
    KeyBindingsSettingsSection(const CommandRegistry* registry, KeyMapManager* keyMap,
        boost::asio::any_io_executor uiExecutor);
    ~KeyBindingsSettingsSection();
    KeyBindingsSettingsSection(const KeyBindingsSettingsSection&) = delete;
    KeyBindingsSettingsSection& operator=(const KeyBindingsSettingsSection&) = delete;

    void setOnChanged(std::function<void()> callback);
    void build(const AddSettingsItem& addItem, const AddSettingsSpacing& addSpacing, const Palette& palette);

    /** The settings page; its window receives the key capture. */
    glimra::ui::Widget* host = nullptr;

    /** Makes the command's row record the next chord. */
    void startRecording(const std::string& commandId);
    /** Ends a recording with that chord; true: the key was taken (always). */
    bool applyBinding(const glimra::ui::Shortcut& chord);
    /** Ends a recording without a chord: the section is no longer shown, so no key may become a binding. */
    void endRecording();

    const std::string& recordingCommandId() const { return m_recordingCommandId; }
    const std::unordered_map<std::string, std::string>& conflictMessages() const { return m_conflictMessages; }

    /** Another command (not `excludedId`) bound to the same stored chord text; the first found. */
    static std::optional<std::string> findConflictingCommand(
        const std::unordered_map<std::string, std::vector<glimra::ui::Shortcut>>& bindings,
        const glimra::ui::Shortcut& chord, const std::string& excludedId);

private:
    SettingsItem buildHeader(const Palette& palette);
    SettingsItem buildCategoryCard(const std::string& category, const std::vector<Command*>& commands,
        const Palette& palette);
    std::unique_ptr<glimra::ui::Widget> buildCommandRow(const Command& command, const Palette& palette);
    void ensureCaptureHandler();
    void notifyChanged();

    const CommandRegistry* m_registry;
    KeyMapManager* m_keyMap;
    boost::asio::any_io_executor m_uiExecutor;
    std::function<void()> m_onChanged;
    std::string m_recordingCommandId;
    bool m_captureHandlerInstalled = false;
    std::unordered_map<std::string, std::string> m_conflictMessages;
    glimra::ui::ScopedConnection m_keyMapConnection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/** The keycap texts of a chord: "Ctrl", "Alt", "Shift", "Meta" as set, then the key ("P", "F5", "Esc"). */
std::vector<std::string> shortcutKeycaps(const glimra::ui::Shortcut& chord);

} // namespace vantor::desktop
