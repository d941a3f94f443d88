// The one-line summary of the repository along the bottom of the history page.

#include "desktop/historyPage/historyPage.h"

#include "common/textHelpers.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/historyPage/historyLabels.h"
#include "desktop/kit/iconWidget.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"

#include <array>

namespace vantor::desktop {

namespace {

// The numeric value of the state is the index into texts, so the strings must stay in the order of
// the enum: value 4 gives "Rebase in progress". Entry 0 is empty, and a value past the end gives
// an empty view too; the strip takes both as nothing to show.
std::string_view sequencerText(SequencerState state)
{
    static constexpr std::array<std::string_view, 7> texts { "", "Merge in progress", "Cherry-pick in progress",
        "Revert in progress", "Rebase in progress", "Bisect in progress", "Squash merge in progress" };
    const auto index = static_cast<std::size_t>(state);
    return index < texts.size() ? texts[index] : std::string_view {};
}

} // namespace

// Fills the strip from left to right out of m_snapshot. The texts are built once, here, and no
// label is kept for later updates, so a new snapshot shows only when a strip is populated again.
void HistoryPage::populateStatusStrip(glimra::ui::Widget& strip)
{
    const Palette& palette = currentPalette();
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(glimra::ui::FlexDirection::Row);
    layout->setPadding(0, 12, 0, 12);
    layout->setAlignItems(glimra::ui::AlignItems::Center);
    layout->setGap(16);
    const glimra::ui::FlexItem fixed { .grow = 0, .shrink = 0 };

    const auto icon = [this](const char* file, std::uint32_t colour) {
        return std::make_unique<IconWidget>(loadTintedSvgIcon(m_assetsDir / file, colour, statusIconSize), statusIconSize);
    };
    // A chip whose text may give way keeps its icon and cuts its text with "…" where the strip is
    // too narrow, so that what follows it stays in the window.
    const glimra::ui::FlexItem givesWay { .grow = 0, .shrink = 1 };
    // The item given for the text also places the whole chip in the strip. Both have to be able to
    // shrink: a chip of fixed width would leave its text no reason to give way.
    const auto chip = [&](std::unique_ptr<glimra::ui::Widget> first, std::unique_ptr<glimra::ui::Widget> second,
                          const glimra::ui::FlexItem& text) {
        glimra::ui::FlexLayout* chipLayout = nullptr;
        auto row = makeChipRow(6, &chipLayout);
        chipLayout->addWidget(std::move(first), fixed);
        chipLayout->addWidget(std::move(second), text);
        layout->addWidget(std::move(row), text);
    };

    if (m_snapshot.clean) {
        chip(std::make_unique<Dot>(palette[18], 8), makeTextLabel("Clean tree", palette[12], 11, false), fixed);
    } else {
        // Conflicted files are not part of this sum; they have a chip of their own below. With 2
        // added, 3 modified and 1 deleted the count is 6.
        const int changes = m_snapshot.added + m_snapshot.modified + m_snapshot.deleted;
        chip(std::make_unique<Dot>(palette[19], 8),
             makeTextLabel(countedNoun(std::size_t(changes), "change", "changes"), palette[12], 11, false), fixed);
    }
    // Git allows bytes in a branch name that are not valid UTF-8, so the name is sanitized before
    // it becomes label text.
    chip(icon("gitBranch.svg", palette[12]), makeTextLabel(sanitizeUtf8(m_snapshot.currentBranch), palette[12], 11, false),
         givesWay);
    if (m_snapshot.hasUpstream) {
        // The escapes are the UTF-8 bytes of the up and down arrows: 2 ahead and 1 behind reads
        // "↑2 ↓1".
        layout->addWidget(makeMonoLabel("\xE2\x86\x91" + std::to_string(m_snapshot.ahead) + " \xE2\x86\x93"
                + std::to_string(m_snapshot.behind),
            palette[13], 11), fixed);
    }
    if (m_snapshot.conflicted > 0) {
        chip(icon("warning.svg", palette[17]),
            makeTextLabel(std::to_string(m_snapshot.conflicted) + " with conflicts", palette[17], 11, false), fixed);
    }
    if (const std::string_view operation = sequencerText(m_snapshot.sequencerState); !operation.empty())
        chip(icon("warning.svg", palette[19]), makeTextLabel(std::string(operation), palette[19], 11, false), fixed);
    // The spacer takes the width left over, which pushes the version and the terminal chip to the
    // right end, and it can shrink when the strip is narrow.
    layout->addWidget(makeSpacer(), glimra::ui::FlexItem { .grow = 1, .shrink = 1 });
    if (!m_snapshot.gitVersion.empty())
        layout->addWidget(makeMonoLabel("git " + m_snapshot.gitVersion, palette[13], 11), fixed);
    chip(icon("terminal.svg", palette[12]), makeTextLabel("Terminal", palette[12], 11, false), fixed);
    strip.setLayout(std::move(layout));
}

} // namespace vantor::desktop
