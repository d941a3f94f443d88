#pragma once

// Finding the widgets a page built, for tests that click them like a user.

#include "glimra/ui/button.h"
#include "glimra/ui/card.h"
#include "glimra/ui/label.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/widget.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vantor::test {

/**
 * Every widget of type W under `root` (root, scroll view contents and card
 * contents and footers included), in pre-order, that `accept` takes.
 */
template<typename W>
std::vector<W*> findWidgets(glimra::ui::Widget& root, const std::function<bool(W&)>& accept = {})
{
    std::vector<W*> found;
    std::function<void(glimra::ui::Widget&)> visit = [&](glimra::ui::Widget& widget) {
        if (auto* match = dynamic_cast<W*>(&widget); match && (!accept || accept(*match)))
            found.push_back(match);
        for (const auto& child : widget.children())
            visit(*child);
        // A scroll view keeps its content out of its children.
        if (auto* scroll = dynamic_cast<glimra::ui::ScrollView*>(&widget); scroll && scroll->content())
            visit(*scroll->content());
        // So does a card, its content and footer.
        if (auto* card = dynamic_cast<glimra::ui::Card*>(&widget)) {
            if (card->content())
                visit(*card->content());
            if (card->footer())
                visit(*card->footer());
        }
    };
    visit(root);
    return found;
}

/** The first visible button under `root` labelled `text`; null when there is none. */
inline glimra::ui::Button* findButton(glimra::ui::Widget& root, const std::string& text)
{
    auto buttons = findWidgets<glimra::ui::Button>(
        root, [&](glimra::ui::Button& button) { return button.text() == text && button.isVisible(); });
    return buttons.empty() ? nullptr : buttons.front();
}

/** The texts of the labels under `root`, in pre-order. */
inline std::vector<std::string> labelTexts(glimra::ui::Widget& root)
{
    std::vector<std::string> texts;
    for (glimra::ui::Label* label : findWidgets<glimra::ui::Label>(root))
        texts.push_back(label->text());
    return texts;
}

/** The part of `widget` that shows in its window: every ancestor clips it; empty when it or one of them is hidden. */
inline glimra::ui::Rect shownRect(const glimra::ui::Widget& widget)
{
    glimra::ui::Rect shown = glimra::ui::Rect::fromPointSize(widget.windowPosition(), widget.size());
    for (const glimra::ui::Widget* up = &widget; up; up = up->parent()) {
        if (!up->isVisible())
            return {};
        shown = shown.intersected(glimra::ui::Rect::fromPointSize(up->windowPosition(), up->size()));
    }
    return shown;
}

/**
 * The visible widgets under `root` that `accept` takes and that do not show
 * whole: an ancestor or the window cuts them, or they are narrower or lower
 * than they ask to be. Contents of scroll views count as cut where scrolled out.
 */
inline std::vector<glimra::ui::Widget*> cutWidgets(glimra::ui::Widget& root,
    const std::function<bool(glimra::ui::Widget&)>& accept)
{
    return findWidgets<glimra::ui::Widget>(root, [&](glimra::ui::Widget& widget) {
        if (!accept(widget))
            return false;
        for (const glimra::ui::Widget* up = &widget; up; up = up->parent()) {
            if (!up->isVisible())
                return false; // not shown at all, so not cut
        }
        const glimra::ui::Size wanted = widget.preferredSize();
        return shownRect(widget).size() != widget.size() || widget.width() < wanted.width
            || widget.height() < wanted.height;
    });
}

/** Which way a user may scroll to reach a control: down only, or also sideways. */
enum class ScrollsToReach { down, downAndAcross };

/**
 * The part of `widget` (window coordinates) that its ancestors and the window
 * let show once the user has scrolled to it: what a scroll view hides below
 * only waits to be scrolled to, and what it hides to a side does so with
 * `ScrollsToReach::downAndAcross`. Empty when it or an ancestor is hidden.
 */
inline glimra::ui::Rect reachableRect(const glimra::ui::Widget& widget, ScrollsToReach reach)
{
    glimra::ui::Rect shown = glimra::ui::Rect::fromPointSize(widget.windowPosition(), widget.size());
    bool scrollsAcross = false;
    bool scrollsDown = false;
    for (const glimra::ui::Widget* up = &widget; up; up = up->parent()) {
        if (!up->isVisible())
            return {};
        if (auto* scroll = dynamic_cast<const glimra::ui::ScrollView*>(up)) {
            scrollsAcross = scrollsAcross || (reach == ScrollsToReach::downAndAcross && scroll->maxScrollX() > 0);
            scrollsDown = scrollsDown || scroll->maxScrollY() > 0;
        }
        const glimra::ui::Rect clip = glimra::ui::Rect::fromPointSize(up->windowPosition(), up->size());
        if (!scrollsAcross) {
            shown.left = std::max(shown.left, clip.left);
            shown.right = std::min(shown.right, clip.right);
        }
        if (!scrollsDown) {
            shown.top = std::max(shown.top, clip.top);
            shown.bottom = std::min(shown.bottom, clip.bottom);
        }
    }
    return shown;
}

/**
 * The visible widgets under `root` that `accept` takes and that a user finds
 * cut: an ancestor or the window cuts them where the user cannot scroll to
 * the rest (see reachableRect: a window narrower than its least width
 * scrolls sideways, a wider one must show every control across), or they
 * are narrower or lower than they ask to be. Those `mayNarrow` takes may be
 * narrower than they ask, down to their least width (a button that ends a
 * long name in "…").
 */
inline std::vector<glimra::ui::Widget*> cutWidgetsOutOfReach(glimra::ui::Widget& root,
    const std::function<bool(glimra::ui::Widget&)>& accept,
    const std::function<bool(glimra::ui::Widget&)>& mayNarrow = {}, ScrollsToReach reach = ScrollsToReach::down)
{
    return findWidgets<glimra::ui::Widget>(root, [&](glimra::ui::Widget& widget) {
        if (!accept(widget))
            return false;
        for (const glimra::ui::Widget* up = &widget; up; up = up->parent()) {
            if (!up->isVisible())
                return false; // not shown at all, so not cut
        }
        const glimra::ui::Rect shown = reachableRect(widget, reach);
        const glimra::ui::Size wanted = widget.preferredSize();
        const int leastWidth = mayNarrow && mayNarrow(widget) ? widget.minimumSize().width : wanted.width;
        return shown.width() < widget.width() || shown.height() < widget.height() || widget.width() < leastWidth
            || widget.height() < wanted.height;
    });
}

/** Scrolls each scroll view around `widget` so that it shows whole where it can, as a user does before using it. */
inline void scrollIntoView(glimra::ui::Widget& widget)
{
    for (glimra::ui::Widget* up = widget.parent(); up; up = up->parent()) {
        auto* scroll = dynamic_cast<glimra::ui::ScrollView*>(up);
        if (!scroll || !scroll->content())
            continue;
        const glimra::ui::Point origin = scroll->content()->windowPosition();
        const glimra::ui::Point at = widget.windowPosition();
        scroll->ensureVisible(glimra::ui::Rect::fromXYWH(at.x - origin.x, at.y - origin.y, widget.width(), widget.height()));
    }
}

/** Whether some label under `root` reads exactly `text`. */
inline bool showsLabel(glimra::ui::Widget& root, const std::string& text)
{
    for (const std::string& shown : labelTexts(root)) {
        if (shown == text)
            return true;
    }
    return false;
}

} // namespace vantor::test
