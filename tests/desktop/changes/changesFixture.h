#pragma once

// The real main window with a repository open on its "Changes" tab, and the
// moves a user makes there: ticking check boxes, picking rows, pressing keys,
// typing and clicking buttons. Every operation waits until git has run and the
// page has reloaded.

#include "desktop/changes/changesPage.h"
#include "desktop/changes/fileStatusTreeStyle.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "diff/diffViewerWidget.h"
#include "glimra/ui/button.h"
#include "glimra/ui/scrollView.h"
#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vantor::test {

class ChangesFixture : public MainWindowFixture {
protected:
    using ChangesPage = vantor::desktop::ChangesPage;
    using Item = glimra::ui::TreeView::Item;

    ChangesPage& page() { return *static_cast<ChangesPage*>(window->pages().changesPage); }

    /** Opens the repository and picks the "Changes" tab on the strip, as a user does. */
    void openOnChanges(const std::filesystem::path& repo)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        const auto& pages = window->tabView()->pages();
        const auto found = std::ranges::find(pages, window->pages().changesPage);
        ASSERT_NE(found, pages.end());
        if (window->tabView()->currentPage() == window->pages().changesPage) {
            // Already the current tab (the first one): a click changes nothing, a refresh shows the repository.
            glimra::ui::MenuItem* refresh = menuItem("Repository", "Refresh");
            ASSERT_NE(refresh, nullptr);
            refresh->trigger();
        } else {
            clickTab(std::size_t(found - pages.begin()));
        }
        ASSERT_TRUE(page().isVisible());
        ASSERT_EQ(page().repoPath(), repo);
        waitForPage();
    }

    /** Until every read the window started has landed (line counts, folder listings and diffs included), no operation runs and the tree's top level is listed. */
    void waitForPage()
    {
        ASSERT_TRUE(runUntilSettled([this] {
            return page().hasLineCounts() && !page().isBusy() && (!page().tree() || !page().tree()->roots().empty());
        }));
    }

    /** The tree's item of a path, expanding the folders on its way. */
    Item* treeItem(const std::string& path)
    {
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            Item* folder = page().treeItemOf(path.substr(0, slash + 1));
            if (!folder)
                return nullptr;
            if (!folder->expanded)
                folder->setExpanded(true);
            runUntil([&] { return page().treeItemOf(path.substr(0, slash + 1)) && folder->children.size() > 0
                                  && folder->children.front()->text != "\u2026"; });
        }
        return page().treeItemOf(path);
    }

    /** A click on the item's check box. */
    void clickCheckBox(Item* item)
    {
        auto* tree = page().tree();
        tree->scrollToRow(*tree->rowOf(item));
        app.offscreen().processPending();
        const auto rect = tree->itemRect(item);
        ASSERT_TRUE(rect.has_value());
        auto* style = static_cast<vantor::desktop::StagingTreeStyle*>(tree->style().get());
        std::size_t depth = 0;
        for (const Item* up = item->parent; up; up = up->parent)
            ++depth;
        const float boxX = float(depth) * style->indent + style->paddingLeft + style->disclosureSize + style->spacing;
        click({ rect->left + int(boxX + style->checkBoxSize / 2), (rect->top + rect->bottom) / 2 });
    }

    /** The Staged or Unstaged list's row of a path. */
    Item* listRow(glimra::ui::TreeView* list, const std::string& path)
    {
        if (!list)
            return nullptr;
        for (const auto& root : list->roots()) {
            const std::string* rowPath = page().listPathOf(root.get());
            if (rowPath && *rowPath == path)
                return root.get();
        }
        return nullptr;
    }

    /** Clicks the row, as a user picks it. */
    void clickRow(glimra::ui::TreeView& view, Item* item)
    {
        const auto rect = view.itemRect(item);
        ASSERT_TRUE(rect.has_value());
        click({ rect->left + 60, (rect->top + rect->bottom) / 2 });
    }

    /** The first button of the page labelled `text`. */
    glimra::ui::Button* button(const std::string& text, glimra::ui::Widget* from = nullptr)
    {
        glimra::ui::Widget* root = from ? from : &page();
        if (auto* b = dynamic_cast<glimra::ui::Button*>(root); b && b->text() == text)
            return b;
        for (const auto& child : root->children()) {
            if (auto* found = button(text, child.get()))
                return found;
        }
        return nullptr;
    }

    /** The diff viewer the pane shows now, if any. */
    const vantor::diff::DiffViewerWidget* diffShownNow()
    {
        if (glimra::ui::Widget* body = page().diffBody()) {
            for (const auto& child : body->children()) // a notice may stand above it
                if (auto* scroll = dynamic_cast<glimra::ui::ScrollView*>(child.get()))
                    if (auto* viewer = dynamic_cast<const vantor::diff::DiffViewerWidget*>(scroll->content()))
                        return viewer;
        }
        return nullptr;
    }

    /** The diff viewer the pane shows, once its load has landed. */
    const vantor::diff::DiffViewerWidget* shownDiff()
    {
        const vantor::diff::DiffViewerWidget* viewer = nullptr;
        runUntil([&] { return (viewer = diffShownNow()) != nullptr; });
        return viewer;
    }

    /** Runs the operation the last action asked for, and the reload after it. */
    void waitForOperation()
    {
        ASSERT_TRUE(runUntil([this] { return !page().isBusy(); }));
        waitForPage();
    }

    /** The output of git with NULs turned into newlines. */
    std::string gitLines(const std::filesystem::path& repo, const std::vector<std::string>& args)
    {
        std::string out = sandbox.git(repo, args);
        std::ranges::replace(out, '\0', '\n');
        return out;
    }
};

} // namespace vantor::test
