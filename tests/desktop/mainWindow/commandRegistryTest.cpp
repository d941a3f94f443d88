/*
 * Checks how a command registry stores, replaces, groups and runs commands, without a window or
 * event loop. Each test fills its own registry through add or insertCommand, then finds commands
 * by id, invokes them or groups them by category. Handlers capture the test's locals by reference,
 * so a counter shows which handler ran and how often.
 */
#include "desktop/mainWindow/commandRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using glimra::ui::Key;
using glimra::ui::KeyModifier;
using glimra::ui::Shortcut;
using vantor::desktop::Command;
using vantor::desktop::CommandRegistry;

TEST(CommandRegistry, ReAddingAnIdReplacesEveryFieldInPlace)
{
    CommandRegistry registry;
    int first = 0;
    int second = 0;
    registry.add("file.quit", "Quit", "File", [&] { ++first; }, { Key::Character, KeyModifier::Control, "q" });
    registry.add("edit.copy", "Copy", "Edit", {}, {});
    // Taken before the id is added again: the later checks read the new fields through this same
    // pointer, which would dangle if replacing moved the command.
    Command* quit = registry.find("file.quit");
    ASSERT_NE(quit, nullptr);

    registry.insertCommand(Command { "file.quit", "Exit", "Edit", [&] { ++second; }, [] { return true; }, {} });

    EXPECT_EQ(registry.find("file.quit"), quit) << "the address is kept";
    EXPECT_EQ(quit->title, "Exit");
    EXPECT_EQ(quit->category, "Edit");
    // The empty shortcut of the replacement clears Ctrl+Q; fields are not merged.
    EXPECT_FALSE(quit->defaultShortcut.isSet());
    EXPECT_TRUE(static_cast<bool>(quit->enabled));
    ASSERT_EQ(registry.commands().size(), 2u);
    EXPECT_EQ(registry.commands().front(), quit) << "the position is kept";
    EXPECT_TRUE(registry.invoke("file.quit"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // File has lost its only command, so it must not leave an empty group behind.
    auto groups = registry.commandsByCategory();
    ASSERT_EQ(groups.size(), 1u) << "both are in Edit now, grouped where the first one stands";
    EXPECT_EQ(groups[0].first, "Edit");
    EXPECT_EQ(groups[0].second, (std::vector<Command*> { quit, registry.find("edit.copy") }));
}

TEST(CommandRegistry, InvokeRefusesUnknownEmptyAndDisabledCommands)
{
    CommandRegistry registry;
    int runs = 0;
    bool allowed = false;
    registry.add("ref.rename", "Rename", "Branch", {}, { Key::F2, KeyModifier::None, {} });
    registry.insertCommand(Command { "repository.fetch", "Fetch", "Repository", [&] { ++runs; }, [&] { return allowed; }, {} });

    EXPECT_EQ(registry.find("no.such"), nullptr);
    EXPECT_FALSE(registry.invoke("no.such"));
    // Refused for its empty handler; the next one has a handler, but its enabled check returns
    // false.
    EXPECT_FALSE(registry.invoke("ref.rename"));
    EXPECT_FALSE(registry.invoke("repository.fetch"));
    EXPECT_EQ(runs, 0);
    // The check reads this variable by reference, so invoke has to ask it again each time.
    allowed = true;
    EXPECT_TRUE(registry.invoke("repository.fetch"));
    EXPECT_EQ(runs, 1);
}

TEST(CommandRegistry, CategoriesCompareExactlyAndKeepFirstAppearanceOrder)
{
    CommandRegistry registry;
    registry.add("a.one", "One", "File", {}, {});
    registry.add("b.two", "Two", "Edit", {}, {});
    registry.add("a.three", "Three", "File", {}, {});
    registry.add("c.four", "Four", "file", {}, {}); // another category: case matters

    auto groups = registry.commandsByCategory();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, "File");
    // a.three joins a.one although b.two was added between them.
    ASSERT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[0].second[1]->id, "a.three");
    EXPECT_EQ(groups[1].first, "Edit");
    EXPECT_EQ(groups[2].first, "file");
}

TEST(CommandRegistry, AHandlerMayReRegisterItsOwnCommand)
{
    CommandRegistry registry;
    int runs = 0;
    registry.add("x.self", "Self", "X", [&] {
        ++runs;
        // Replaces the command while its handler is still running, so the old handler has to
        // outlive the call.
        registry.add("x.self", "Self again", "X", {}, {});
    }, {});
    EXPECT_TRUE(registry.invoke("x.self"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(registry.find("x.self")->title, "Self again");
    // The new registration has an empty handler, so nothing is left to run.
    EXPECT_FALSE(registry.invoke("x.self"));
}
