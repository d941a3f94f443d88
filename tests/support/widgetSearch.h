#pragma once

// Finding widgets in a built widget tree by type and condition, depth first:
// the buttons and labels of dialogs and pages that tests click and read.

#include "glimra/ui/scrollView.h"
#include "glimra/ui/widget.h"

#include <functional>
#include <vector>

namespace vantor::testing {

template<typename T>
T* findWidget(glimra::ui::Widget& root, const std::function<bool(T&)>& matches)
{
    if (auto* typed = dynamic_cast<T*>(&root); typed && matches(*typed))
        return typed;
    for (const auto& child : root.children())
        if (T* found = findWidget<T>(*child, matches))
            return found;
    return nullptr;
}

namespace detail {

template<typename T>
void collectWidgets(glimra::ui::Widget* widget, std::vector<T*>& out)
{
    if (!widget)
        return;
    if (auto* typed = dynamic_cast<T*>(widget))
        out.push_back(typed);
    for (const auto& child : widget->children())
        collectWidgets(child.get(), out);
    if (auto* scroll = dynamic_cast<glimra::ui::ScrollView*>(widget))
        collectWidgets(scroll->content(), out); // a scroll view keeps its content apart from its children
}

} // namespace detail

/** Every widget of type T under `root` (itself included), scroll views' contents too, in tree order. */
template<typename T>
std::vector<T*> allWidgets(glimra::ui::Widget* root)
{
    std::vector<T*> out;
    detail::collectWidgets(root, out);
    return out;
}

} // namespace vantor::testing
