/*
 * Decides whether a shown diff needs an explanation, words it and turns it into a widget.
 * diffNotice() tests its cases in a fixed order, from a diff that was not read down to a plain
 * untracked file, and the first that fits returns; an ordinary diff gets no notice.
 * makeDiffNotice() draws the result as a padded strip when it stands above rows, else centred,
 * with a button when the whole diff is on offer.
 */
#include "desktop/kit/diffNotice.h"

#include "common/isolatedName.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/kit/binaryNotice.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "glimra/ui/button.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"

#include <algorithm>
#include <cstdio>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr std::string_view untrackedText = "New file, not yet tracked";

std::string countText(std::uint64_t count)
{
    std::string digits = std::to_string(count);
    // Works from the right, so an inserted comma does not shift the places still to come: 1234567
    // gets one at 4, then at 1, giving 1,234,567. Up to three digits the loop does not run.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return digits;
}

std::string linesText(std::uint64_t lines)
{
    return countText(lines) + (lines == 1 ? " line" : " lines");
}

/** "12 bytes before, 2.0 GiB after"; one side alone for a file added or deleted. */
std::string sizesText(const DiffExtent& extent)
{
    if (extent.oldSize && extent.newSize)
        return byteSizeText(*extent.oldSize) + " before, " + byteSizeText(*extent.newSize) + " after";
    if (extent.newSize)
        return byteSizeText(*extent.newSize);
    if (extent.oldSize)
        return byteSizeText(*extent.oldSize) + " before";
    return {};
}

/** What the user calls the object a git mode names. */
std::string kindName(std::string_view mode)
{
    // The cases are octal, as git writes modes. Only the full text tells an executable file from a
    // plain one, since both are of the regular file kind.
    switch (vantor::diff::modeKind(mode)) {
    case 0100000:
        return mode == "100755" ? "executable file" : "file";
    case 0120000:
        return "symbolic link";
    case 0160000:
        return "submodule";
    case 0040000:
        return "folder";
    default:
        return "mode " + std::string(mode);
    }
}

/** The diff's size as counted: "12.3 MiB, 250,000 lines", or "more than …" where git was stopped. */
std::string diffSizeText(const DiffExtent& extent)
{
    const std::string size = byteSizeText(extent.bytes) + ", " + linesText(extent.lines);
    return extent.countStopped ? "more than " + size : size;
}

} // namespace

std::string byteSizeText(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    double size = double(bytes) / 1024;
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes just get a larger number: 1536 bytes give "1.5 KiB",
    // 2 PiB gives "2048.0 TiB".
    while (size >= 1024 && unit + 1 < std::size(units)) {
        size /= 1024;
        ++unit;
    }
    // Room enough for the largest 64-bit count, "16777216.0 TiB".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

std::string largeFileText(std::uint64_t bytes)
{
    return "large (" + byteSizeText(bytes) + ")";
}

std::vector<std::string> modeChangeLines(const vantor::diff::DiffFile& file)
{
    // Tested before the mode, so that a change of type gets both its lines: from 100644 to 120000
    // reads "Type changed: file → symbolic link", then the bare modes.
    if (file.changesType())
        return { "Type changed: " + kindName(file.oldMode) + " \u2192 " + kindName(file.newMode),
                 "mode " + file.oldMode + " \u2192 " + file.newMode };
    if (file.changesMode())
        return { "Mode changed " + file.oldMode + " \u2192 " + file.newMode };
    return {};
}

std::optional<DiffNotice> diffNotice(const ShownDiff& shown, bool requested)
{
    const DiffExtent& extent = shown.extent;
    DiffNotice notice;
    // Applies whatever `requested` says, unlike the cut case below.
    if (extent.read == DiffExtent::skipped) {
        // A side without a size counts as 0, so the other one wins.
        const std::uint64_t largest = std::max(extent.oldSize.value_or(0), extent.newSize.value_or(0));
        notice.lines.push_back("This file is large (" + byteSizeText(largest) + "), so its diff is not shown");
        notice.lines.push_back(extent.untracked ? std::string(untrackedText) : sizesText(extent));
        notice.offersWholeDiff = true;
        return notice;
    }
    // A cut diff has two outcomes: until the user asks for it, the notice offers the whole diff;
    // once requested, it falls through to the case that says how many lines are shown.
    if (extent.read == DiffExtent::cut && !requested) {
        notice.lines.push_back("This diff is large (" + diffSizeText(extent) + ")");
        notice.lines.push_back(extent.untracked ? std::string(untrackedText) : sizesText(extent));
        notice.offersWholeDiff = true;
        return notice;
    }
    const bool rows = !shown.diff.rows.empty();
    // A type change's rows read as a file emptied and another filled, and a mode changed alone has
    // none: the notice says what changed.
    const std::vector<std::string> modeChange = modeChangeLines(shown.diff.file);
    // A binary file returns before the mode and untracked cases are reached, so it adds their
    // lines itself.
    if (!shown.binaryNotice.empty() || shown.diff.file.binary) {
        notice.lines.push_back(shown.binaryNotice.empty() ? std::string(binaryFileChangedText) : shown.binaryNotice);
        if (extent.untracked)
            notice.lines.push_back(std::string(untrackedText));
        if (std::string sizes = sizesText(extent); !sizes.empty())
            notice.lines.push_back(std::move(sizes));
        // A link's target stands beside a binary file that took its place (or gave it).
        notice.lines.insert(notice.lines.end(), modeChange.begin(), modeChange.end());
        notice.aboveRows = rows;
        return notice;
    }
    if (extent.read == DiffExtent::cut) {
        notice.lines.push_back("Showing the first " + linesText(shown.shownLines) + " of this diff ("
                               + diffSizeText(extent) + ")");
        notice.lines.insert(notice.lines.end(), modeChange.begin(), modeChange.end());
        notice.aboveRows = rows;
        return notice;
    }
    // git's diff of a move or a mode change that changed no line holds its header alone.
    const bool movedAlone = !extent.movedFrom.empty() && !rows;
    // A move whose diff has rows adds no line of its own; with the mode unchanged it falls through
    // to the cases below.
    if (movedAlone || !modeChange.empty()) {
        // Git paths are plain bytes and need not be valid UTF-8, so the old path is sanitized
        // before it goes into the text.
        if (movedAlone)
            notice.lines.push_back("Moved from " + isolatedName(sanitizeUtf8(extent.movedFrom)));
        notice.lines.insert(notice.lines.end(), modeChange.begin(), modeChange.end());
        if (!rows)
            notice.lines.push_back("Its content is unchanged");
        notice.aboveRows = rows;
        return notice;
    }
    if (extent.untracked) {
        notice.lines.push_back(std::string(untrackedText));
        // An absent size does not compare equal to 0, so a file of unknown size is not called
        // empty.
        if (!rows && extent.newSize == 0u)
            notice.lines.push_back("The file is empty");
        notice.aboveRows = rows;
        return notice;
    }
    return std::nullopt;
}

std::unique_ptr<Widget> makeDiffNotice(const DiffNotice& notice, std::function<void()> showWholeDiff,
                                       const std::string& buttonText)
{
    const Palette& p = currentPalette();
    constexpr int gap = 6;
    const int padding = notice.aboveRows ? 6 : 0;
    auto layout = notice.aboveRows ? makeFlexLayout(FlexDirection::Column, AlignItems::Start, 2)
                                   : makeFlexLayout(FlexDirection::Column, AlignItems::Center, gap, JustifyContent::Center);
    if (notice.aboveRows)
        layout->setPadding(padding, 10, padding, 10);
    // Laid out by its host at its preferred size: the texts and the button, one under the other.
    Size size {0, 2 * padding};
    // Measures the child before giving it away. The 20 is the left and right padding of 10 each,
    // and the gap is added only once the height has passed the bare padding, so not before the
    // first child. Above rows, with two labels 14 high: 12 + 14 = 26, then 26 + 14 + 2 = 42.
    auto add = [&](std::unique_ptr<Widget> child, glimra::ui::FlexItem item) {
        const Size wanted = child->preferredSize();
        size.width = std::max(size.width, wanted.width + (notice.aboveRows ? 20 : 0));
        size.height += wanted.height + (size.height > 2 * padding ? layout->gap() : 0);
        layout->addWidget(std::move(child), item);
    };
    for (std::size_t i = 0; i < notice.lines.size(); ++i) {
        // sizesText() gives "" when neither size is known, and the large-file cases add it
        // unchecked; such a line takes no room here. The first line's colour sets it apart as the
        // heading.
        if (!notice.lines[i].empty())
            add(makeTextLabel(notice.lines[i], i == 0 ? p[12] : p[13], 11.5f, false), {.grow = 0, .shrink = 1});
    }
    if (notice.offersWholeDiff) {
        auto button = makeButton(buttonText, SecondaryButton, 0);
        // An empty callback is allowed: the click then does nothing.
        button->clicked.connect([showWholeDiff = std::move(showWholeDiff)](ButtonClickEvent&) {
            if (showWholeDiff)
                showWholeDiff();
        });
        add(std::move(button), fixedItem());
    }
    std::unique_ptr<Widget> widget;
    if (notice.aboveRows)
        widget = std::make_unique<Panel>(p[5], p[9], Panel::Bottom);
    else
        widget = std::make_unique<Widget>();
    widget->setLayout(std::move(layout));
    // The host relies on this size, so it is set after the last child has been counted.
    widget->setPreferredSize(size);
    return widget;
}

} // namespace vantor::desktop
