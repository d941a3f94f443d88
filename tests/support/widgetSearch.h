#pragma once

// Finding widgets in a built widget tree by type and condition, depth first:
// the buttons and labels of dialogs and pages that tests click and read.

#include "glimra/ui/label.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/widget.h"

#include <functional>
#include <string>
#include <string_view>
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

/** Whether `lines`, read one after another, give `text` whole: a line break may stand for one space. */
inline bool linesHoldWhole(std::string_view text, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (text.substr(at, lines[i].size()) != lines[i])
            return false;
        at += lines[i].size();
        if (i + 1 < lines.size() && at < text.size() && text[at] == ' ')
            ++at;
    }
    return at == text.size();
}

/** The label whose lines give `text` whole, however it is wrapped (scroll views' contents too); null when none. */
inline glimra::ui::Label* wrappedLabel(glimra::ui::Widget& root, std::string_view text)
{
    for (glimra::ui::Label* label : allWidgets<glimra::ui::Label>(&root))
        if (linesHoldWhole(text, glimra::ui::splitLines(label->text())))
            return label;
    return nullptr;
}

} // namespace vantor::testing
