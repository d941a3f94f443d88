#pragma once

// The conflict resolution page inside the real main window, against a real
// merge that stopped with conflicts of every kind.

#include "desktop/conflicts/conflictFileList.h"
#include "desktop/conflicts/conflictResolutionPage.h"
#include "desktop/conflicts/threeWayConflictView.h"
#include "desktop/kit/shapeWidgets.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::test {

using namespace std::string_view_literals;

class ConflictPageFixture : public MainWindowFixture {
protected:
    // Bytes of the sides, for the checks.
    static constexpr std::string_view pngOurs = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR ours"sv;
    static constexpr std::string_view pngTheirs = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR theirs\xFF\x00\x01"sv;

    /** What a commit makes of each path: its new bytes, or nothing where it deletes the file. */
    using FileChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

    /**
     * "project" with `base` committed, then `ours` committed on main and
     * `theirs` on topic, both from that base; main is checked out and topic
     * not yet merged.
     */
    std::filesystem::path makeDivergedRepo(const FileChanges& base, const FileChanges& ours, const FileChanges& theirs)
    {
        auto repo = sandbox.makeRepo("project");
        const auto commit = [&](const FileChanges& changes, std::string_view message) {
            for (const auto& [path, bytes] : changes) {
                if (bytes)
                    sandbox.writeFile(repo, path, *bytes);
                else
                    std::filesystem::remove(repo / path);
            }
            sandbox.commitAll(repo, message);
        };
        commit(base, "base");
        sandbox.branch(repo, "topic");
        commit(ours, "ours");
        sandbox.checkout(repo, "topic");
        commit(theirs, "theirs");
        sandbox.checkout(repo, "main");
        return repo;
    }

    /**
     * main and topic both change, add or delete files from one base; merging
     * topic into main stops with: a.txt both modified (two conflicts),
     * both.txt added on both sides, crlf.txt both modified in a CRLF file,
     * gone.txt deleted by us, image.png binary on both sides, kept.txt
     * deleted by them, latin1.txt not UTF-8, and z.txt merged cleanly.
     */
    std::filesystem::path makeConflictedRepo()
    {
        auto repo = makeDivergedRepo(
            {
                { "a.txt", "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n" },
                { "crlf.txt", "first\r\nsecond\r\nthird\r\n" },
                { "gone.txt", "base\n" },
                { "kept.txt", "base\n" },
                { "image.png", std::string(pngOurs.substr(0, 8)) + std::string(1, '\0') + "base" },
                { "latin1.txt", "caf\xE9\nbase\n" },
                { "z.txt", "z\n" },
            },
            {
                { "a.txt", "one\nTWO ours\nthree\nfour\nfive\nsix\nseven\nEIGHT ours\nnine\nten\n" },
                { "both.txt", "ours added\n" },
                { "crlf.txt", "first\r\nsecond ours\r\nthird\r\n" },
                { "gone.txt", std::nullopt },
                { "kept.txt", "base\nchanged by us\n" },
                { "image.png", std::string(pngOurs) },
                { "latin1.txt", "caf\xE9\nours \xE0\n" },
            },
            {
                { "a.txt", "one\nTWO theirs\nthree\nfour\nfive\nsix\nseven\nEIGHT theirs\nnine\nten\n" },
                { "both.txt", "theirs added\n" },
                { "crlf.txt", "first\r\nsecond theirs\r\nthird\r\n" },
                { "gone.txt", "base\nchanged by them\n" },
                { "kept.txt", std::nullopt },
                { "image.png", std::string(pngTheirs) },
                { "latin1.txt", "caf\xE9\ntheirs \xE8\n" },
                { "z.txt", "z\nfrom topic\n" },
            });
        const auto merge = sandbox.tryGit(repo, { "merge", "--no-edit", "topic" });
        EXPECT_NE(merge.exitCode, 0) << "the merge stops with conflicts";
        return repo;
    }

    desktop::ConflictResolutionPage* page()
    {
        return static_cast<desktop::ConflictResolutionPage*>(window->pages().conflictResolutionPage);
    }

    /** Opens the repository and the page, and waits until the list is there and its first conflict shown. */
    void openPage(const std::filesystem::path& repo)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        window->showConflictResolution();
        ASSERT_TRUE(page()->isVisible());
        ASSERT_TRUE(runUntil([&] { return !page()->isLoading() && !page()->shownPath().empty(); }));
    }

    /** Picks the entry through the file list, as a click on its row does, and waits for its content. */
    void pick(const std::string& path)
    {
        desktop::ConflictFileList* list = page()->fileList();
        ASSERT_NE(list, nullptr);
        const auto& rows = list->rows();
        const auto row = std::ranges::find(rows, path, &desktop::ConflictFileRow::path);
        ASSERT_NE(row, rows.end()) << path;
        const glimra::ui::Rect rect = list->rowRect(static_cast<int>(row - rows.begin()));
        click(list->windowPosition() + glimra::ui::Point { 40, rect.top + 15 });
        waitUntilShown(path);
    }

    void waitUntilShown(const std::string& path)
    {
        ASSERT_TRUE(runUntil([&] { return page()->selectedPath() == path && page()->shownPath() == path; })) << path;
    }

    /** The action bar's push button with that text; null when there is none. */
    glimra::ui::PushButton* barButton(const std::string& text)
    {
        for (const auto& child : page()->actionBar()->children())
            if (auto* button = dynamic_cast<glimra::ui::PushButton*>(child.get()); button && button->text() == text)
                return button;
        return nullptr;
    }
    std::vector<std::string> barTexts()
    {
        std::vector<std::string> texts;
        for (const auto& child : page()->actionBar()->children()) {
            if (auto* button = dynamic_cast<glimra::ui::Button*>(child.get()))
                texts.push_back(button->text());
            else if (auto* label = dynamic_cast<glimra::ui::Label*>(child.get()))
                texts.push_back(label->text());
        }
        return texts;
    }
    void clickBar(const std::string& text)
    {
        app.offscreen().processPending();
        glimra::ui::PushButton* button = barButton(text);
        ASSERT_NE(button, nullptr) << text;
        click(centreOf(*button));
        app.offscreen().processPending();
    }

    /** Clicks the bar's button and answers the message box it opens with `answer`; `asked` gets its words. */
    void clickBarAnswering(const std::string& text, int answer, std::string& asked)
    {
        app.offscreen().processPending();
        glimra::ui::PushButton* button = barButton(text);
        ASSERT_NE(button, nullptr) << text;
        answerNextMessageBox(answer, asked);
        click(centreOf(*button));
        app.offscreen().processPending();
    }

    /**
     * Waits until git no longer lists `path` as unmerged and the page has
     * reloaded: its list shows the path resolved (or gone) and the view shows
     * the entry the page moved on to, when one is left in conflict.
     */
    bool waitResolved(const std::filesystem::path& repo, const std::string& path)
    {
        return runUntil([&] { return sandbox.git(repo, { "ls-files", "-u", "--", path }).empty(); })
            && runUntil([&] {
                   const auto& files = page()->files();
                   const auto entry = std::ranges::find(files, path, &desktop::MergeFile::path);
                   const bool listedResolved = entry == files.end() || entry->state == 1;
                   const bool conflictLeft = std::ranges::find(files, 0, &desktop::MergeFile::state) != files.end();
                   return listedResolved && (!conflictLeft || page()->shownPath() == page()->selectedPath());
               });
    }
    std::string staged(const std::filesystem::path& repo, const std::string& path)
    {
        return sandbox.git(repo, { "cat-file", "blob", ":" + path });
    }
};

} // namespace vantor::test
