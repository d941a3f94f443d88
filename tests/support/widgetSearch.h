#pragma once

// Finding widgets in a built widget tree by type and condition, depth first:
// the buttons and labels of dialogs and pages that tests click and read.

#include "glimra/ui/widget.h"

#include <functional>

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

} // namespace vantor::testing
