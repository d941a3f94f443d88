#pragma once

#include "desktop/mainWindow/defaultKeymapPreset.h"
#include "desktop/mainWindow/keymap.h"
#include "glimra/common/signal.h"
#include "glimra/ui/keys.h"
#include "glimra/ui/shortcut.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

class CommandRegistry;

/**
 * Which chord runs which command: the registry's default chords with the
 * user's overrides on top. Overrides live in the settings database (table
 * key_bindings, one row per command, its first chord in the stored text form,
 * an empty text for "no chord") and are written at once by every edit.
 *
 * Commands that have a menu item are run by the menu bar's shortcut table;
 * dispatchKey runs only the others, so each command is reached one way.
 * UI thread only; each store call waits for the database thread. Overrides
 * that cannot be read leave the default chords in force (loadFailure says
 * why); edits then work but are not saved (onSaveFailed hears why), and each
 * next edit reads the stored overrides again and, once it can, saves them
 * with every edit since on top: an edit never replaces stored overrides it
 * has not read. An edit whose save fails stays in force until the program
 * ends, and onSaveFailed hears why.
 */
class KeyMapManager {
public:
    /** Loads the stored overrides; `store` may be null (nothing is read or written). Both must outlive this. */
    KeyMapManager(const CommandRegistry* registry, vantor::SettingsStore* store);

    /** Reads the stored overrides; when they cannot be read, the ones in force stay and loadFailure says why. */
    void load();
    /** Writes the overrides; store errors propagate. */
    void save();
    void rebuildEffectiveBindings();
    /** Why the stored overrides could not be read ("database is locked"); empty once they have been. */
    const std::optional<std::string>& loadFailure() const { return m_loadFailure; }
    /**
     * When the stored overrides could not be read, reads them again; once
     * that works, the edits made meanwhile go on top, are saved, and
     * `changed` is emitted.
     */
    void loadAgainIfUnread();

    /** The first chord in force, or an unset Shortcut. */
    glimra::ui::Shortcut shortcutFor(const std::string& id) const;
    /** Runs a command without a menu item whose chord matches; true when one ran. */
    bool dispatchKey(glimra::ui::Key key, glimra::ui::KeyModifier modifiers, const std::string& text);
    void setMenuHandledCommands(std::unordered_set<std::string> ids);

    // Edits: each saves, rebuilds and emits `changed`.
    void setBinding(const std::string& id, const glimra::ui::Shortcut& chord);
    void clearBinding(const std::string& id);
    void resetToPreset(const std::string& name);

    const Keymap& effectiveKeymap() const { return m_effective; }
    const std::string& presetName() const { return m_presetName; }

    glimra::ui::Signal<> changed;
    /** An edit could not be saved (a full disk, a damaged database); the reason in words. */
    std::function<void(const std::string& reason)> onSaveFailed;
    /** An edit waits in the store until another program lets go of the database, and is saved then. */
    std::function<void()> onSavedLater;

private:
    /** One edit: a preset's chords when `preset` is set, else `chords` for the command `id`. */
    struct Edit {
        std::optional<std::string> preset;
        std::string id;
        std::vector<glimra::ui::Shortcut> chords;
    };

    /** Applies the edit, saves and tells; while the stored overrides are unread, it is kept to be applied on them. */
    void edit(Edit edit);
    void apply(const Edit& edit);
    /** Reads the stored overrides again; once that works, the edits made meanwhile go on them, in order. */
    void loadUnderEditsWhileUnread();
    void commitEdit();

    const CommandRegistry* m_registry;
    vantor::SettingsStore* m_store;
    DefaultKeymapPreset m_preset;
    std::string m_presetName = "Default";
    std::unordered_map<std::string, std::vector<glimra::ui::Shortcut>> m_overrides; // empty list: explicitly unbound
    std::unordered_set<std::string> m_menuHandledCommands;
    Keymap m_effective;
    std::optional<std::string> m_loadFailure;
    std::vector<Edit> m_editsWhileUnread; // in order, made while m_loadFailure was set
};

} // namespace vantor::desktop
