#pragma once
// Tree styles of file rows: a row text "M  src/a.cpp" (an upper-case letter,
// a space, one more byte, then the path) is drawn as a coloured letter badge
// followed by the path. Any other text is drawn as the base tree draws it,
// and a path too wide for its row is fitted to it as the base tree's text is.
// The staging style adds a check box (or a spinner while the item is busy)
// before the badge; it reads each row's state from the StagingTreeView it is
// attached to.

#include "glimra/ui/treeViewStyle.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantor::desktop {

class StagingTreeView;

class FileStatusTreeStyle : public glimra::ui::TreeViewStyle {
public:
    std::uint32_t addedColor;
    std::uint32_t deletedColor;
    std::uint32_t modifiedColor;
    std::uint32_t renamedColor; // R and C
    std::uint32_t otherColor;
    glimra::ui::Font statusFont;
    static constexpr float badgeSize = 18;   // the status letter's square
    static constexpr float badgeTextGap = 6; // between it and the path

    FileStatusTreeStyle(glimra::gfx::Color background, glimra::gfx::Color textColor,
        glimra::gfx::Color selectedBackground, glimra::gfx::Color selectedTextColor,
        glimra::gfx::Color hoverBackground, glimra::gfx::Color disclosureColor, float rowHeight, float indent,
        float iconSize, float spacing, float disclosureSize, float paddingLeft, const glimra::ui::Font& font,
        std::uint32_t addedColor, std::uint32_t deletedColor, std::uint32_t modifiedColor,
        std::uint32_t renamedColor, std::uint32_t otherColor, const glimra::ui::Font& statusFont);

    std::uint32_t statusColor(char status) const;
    void paintItem(glimra::gfx::Canvas* canvas, const glimra::ui::TreeRowLook& row, const glimra::ui::Rect& rowRect,
        bool hovered) const override;

    /** The letter of a status row text, or none for a text drawn without a badge. */
    static std::optional<char> statusLetter(std::string_view text);

protected:
    /** Badge and text, or icon and text, from x on. */
    void paintLabel(glimra::gfx::Canvas* canvas, const glimra::ui::TreeRowLook& row, const glimra::ui::Rect& rowRect,
        float x) const;
};

class StagingTreeStyle : public FileStatusTreeStyle {
public:
    float checkBoxSize;
    float checkBoxGap;
    std::uint32_t checkBoxBorder;
    std::uint32_t checkMarkColor;
    std::uint32_t checkBoxFill;
    std::uint32_t spinnerTrackColor;
    std::uint32_t spinnerArcColor;

    StagingTreeStyle(const FileStatusTreeStyle& base, float checkBoxSize, float checkBoxGap,
        std::uint32_t checkBoxBorder, std::uint32_t checkMarkColor, std::uint32_t checkBoxFill,
        std::uint32_t spinnerTrackColor, std::uint32_t spinnerArcColor);

    void paintItem(glimra::gfx::Canvas* canvas, const glimra::ui::TreeRowLook& row, const glimra::ui::Rect& rowRect,
        bool hovered) const override;

    /** The tree whose check states and busy items the rows show; set by StagingTreeView. */
    void attach(const StagingTreeView* view) { m_view = view; }

private:
    void paintCheckBox(glimra::gfx::Canvas* canvas, float x, float y, int state) const;

    const StagingTreeView* m_view = nullptr;
};

} // namespace vantor::desktop
