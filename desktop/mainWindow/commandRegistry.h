#pragma once

#include "desktop/mainWindow/command.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantor::desktop {

/**
 * The main window's catalogue of commands, in order of first registration.
 * A command's address stays the same while the registry lives: adding an id
 * again overwrites that command in place and keeps its position. Commands are
 * never removed. UI thread only.
 */
class CommandRegistry {
public:
    void add(std::string id, std::string title, std::string category, std::function<void()> handler,
             glimra::ui::Shortcut defaultShortcut);
    void insertCommand(Command&& command);

    /** Null for an id that is not registered. */
    Command* find(const std::string& id) const;

    /** Runs the handler; false, doing nothing, for an unknown id, an empty handler or a disabled command. */
    bool invoke(const std::string& id) const;

    /** One group per category (exact comparison), in order of first appearance; commands in registration order. */
    std::vector<std::pair<std::string, std::vector<Command*>>> commandsByCategory() const;

    const std::vector<Command*>& commands() const { return m_order; }

private:
    std::vector<std::unique_ptr<Command>> m_commands;
    std::vector<Command*> m_order;
    std::unordered_map<std::string, Command*> m_index;
};

} // namespace vantor::desktop
