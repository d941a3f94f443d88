#pragma once

// ChangesColumnLayout: the main column of the changes page. Its children, top
// to bottom: the Staged card, the Unstaged card, the Diff card and, while
// anything is staged, the commit card; each as wide as the column, a gap
// between two.
//
// The commit card keeps its height. The others share the rest: a list is
// given what shows its first three rows before anything else grows, and the
// Diff card gives way first. In a short column the cards keep, in this order
// of importance, the lists' headers (every button whole), two rows of each
// list, the Diff card's header with a line of its body, the lists' third
// rows. Room beyond that is shared as the cards always shared it: a
// quarter to each list, half to the diff. A Diff card that cannot keep its
// least height gets none, and its gap goes to the lists.
//
// In a column too short for the lists and a useful diff, the page hides the
// lists while a file's diff is shown: the Diff card then takes their room
// (setDiffInPlace), above the commit card.

#include "glimra/ui/layout.h"

#include <cstdint>

namespace vantor::desktop {

class ChangesColumnLayout : public glimra::ui::Layout {
public:
    /** The heights of a list card, each the whole card's. */
    struct ListHeights {
        std::int32_t wanted = 0; // its first three rows show (all of them when it has fewer)
        std::int32_t least = 0;  // two rows show (all of them when it has fewer)
        std::int32_t bare = 0;   // its header alone, every button whole
    };
    struct Heights {
        std::int32_t staged = 0;
        std::int32_t unstaged = 0;
        std::int32_t diff = 0;
    };

    ChangesColumnLayout(ListHeights staged, ListHeights unstaged, std::int32_t diffLeast, std::int32_t commitHeight,
        std::int32_t gap);

    /** The heights of the lists and the diff in `room`, the column less the commit card and the gaps. */
    static Heights share(std::int32_t room, ListHeights staged, ListHeights unstaged, std::int32_t diffLeast);

    /** The Diff card's height beside the lists in a column that tall, with or without the commit card. */
    std::int32_t sharedDiffHeight(std::int32_t columnHeight, bool withCommit) const;
    /** The visible children are the Diff card and, while anything is staged, the commit card: the lists are hidden. */
    void setDiffInPlace(bool inPlace) { m_diffInPlace = inPlace; }
    bool isDiffInPlace() const { return m_diffInPlace; }

    void apply(const glimra::ui::Rect& area, std::span<glimra::ui::Widget* const> children) override;

private:
    /** What the lists and the diff share: the column less the padding, the commit card and the gaps. */
    std::int32_t room(std::int32_t columnHeight, bool withCommit) const;
    void applyInPlace(const glimra::ui::Rect& area, std::span<glimra::ui::Widget* const> children);

    ListHeights m_staged;
    ListHeights m_unstaged;
    std::int32_t m_diffLeast;
    std::int32_t m_commitHeight;
    std::int32_t m_gap;
    bool m_diffInPlace = false;
};

} // namespace vantor::desktop
