/*
 * Keeps commands reachable both by id and in registration order. Registration goes through
 * insertCommand(), which either fills a new slot or overwrites the one find() returns; invoke()
 * starts from the same lookup. The pointers handed out stay valid because each command has its own
 * heap allocation.
 */
#include "desktop/mainWindow/commandRegistry.h"

#include <algorithm>

namespace vantor::desktop {

void CommandRegistry::add(std::string id, std::string title, std::string category, std::function<void()> handler,
                          glimra::ui::Shortcut defaultShortcut)
{
    // The empty `enabled` means that adding an id again through here also drops a condition set
    // earlier by insertCommand().
    insertCommand(Command { std::move(id), std::move(title), std::move(category), std::move(handler), {},
                            std::move(defaultShortcut) });
}

void CommandRegistry::insertCommand(Command&& command)
{
    // Assigning into the existing object keeps pointers to it good, and the equal id keeps its
    // index key right.
    if (Command* existing = find(command.id)) {
        *existing = std::move(command);
        return;
    }
    auto owned = std::make_unique<Command>(std::move(command));
    Command* plain = owned.get();
    m_commands.push_back(std::move(owned));
    m_order.push_back(plain);
    m_index.emplace(plain->id, plain);
}

Command* CommandRegistry::find(const std::string& id) const
{
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : it->second;
}

bool CommandRegistry::invoke(const std::string& id) const
{
    Command* command = find(id);
    if (!command || !command->handler)
        return false;
    if (command->enabled && !command->enabled())
        return false;
    // A copy: the handler may re-register its own command.
    auto handler = command->handler;
    handler();
    return true;
}

std::vector<std::pair<std::string, std::vector<Command*>>> CommandRegistry::commandsByCategory() const
{
    std::vector<std::pair<std::string, std::vector<Command*>>> groups;
    for (Command* command : m_order) {
        // Categories File, Branch, File give two groups: File with the first and third commands,
        // then Branch.
        auto group = std::ranges::find(groups, command->category, &std::pair<std::string, std::vector<Command*>>::first);
        if (group == groups.end())
            group = groups.insert(groups.end(), { command->category, {} });
        group->second.push_back(command);
    }
    return groups;
}

} // namespace vantor::desktop
