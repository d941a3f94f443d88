// The appearance card (accent, UI font and size) and the sidebar and history
// card (date format, ref-name grouping) of the appearance section.

#include "desktop/settings/appearanceSettingsSection.h"

#include "foundation/settingsStore.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/checkBoxStyle.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

// The values written to the store, by position. The select in buildAppearanceCard() lists its
// entries in this same order and its index is used here directly, so reordering one without the
// other would save the wrong font.
const std::string uiFontFamilyOptions[3] = { "Inter", "System", "JetBrainsMono" };
// Shares its order with the segments in buildSidebarHistoryCard() and with dateFormatExamples():
// position 1 is "iso8601", the segment "ISO 8601" and its example.
const std::string dateFormatOptions[3] = { "relative", "iso8601", "locale" };

// One example for each entry of dateFormatOptions, at the same index. The array is static, so the
// reference given out stays valid.
const std::string (&dateFormatExamples())[3]
{
    static const std::string examples[3] = { "e.g. 2h ago \u00B7 2026-06-15", "e.g. 2026-06-15T10:32:00",
        "e.g. Jun 15, 2026" };
    return examples;
}

/** One accent choice: a dot in its colour, ringed while selected. */
class SwatchWidget : public Widget {
public:
    SwatchWidget(std::uint32_t color, bool selected)
        : m_color(color)
        , m_selected(selected)
    {
    }
    // Preferred, minimum and maximum are equal, so a layout can neither stretch nor squeeze the
    // swatch.
    Size preferredSize() const override { return { 22, 22 }; }
    Size minimumSize() const override { return { 22, 22 }; }
    Size maximumSize() const override { return { 22, 22 }; }
    bool isSelected() const { return m_selected; }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        const float cx = width() / 2.0f;
        const float cy = height() / 2.0f;
        gfx::Paint paint(m_color);
        paint.setAntiAlias(true);
        if (m_selected) {
            // A copy, so that the stroke style does not carry over to the dot drawn after it.
            gfx::Paint ring = paint;
            ring.setStyle(gfx::PaintStyle::Stroke);
            ring.setStrokeWidth(2);
            // Half of the 2 px stroke lies outside the radius: 9.5 + 1 = 10.5, within the 11 px
            // between the centre and the edge of the 22 px box. On the inside the ring ends at
            // 8.5, which leaves 1.5 px around the dot of radius 7.
            canvas->drawCircle(cx, cy, 9.5f, ring);
        }
        canvas->drawCircle(cx, cy, 7, paint);
    }

private:
    std::uint32_t m_color;
    bool m_selected;
};

/** A row of controls at their widths (0: preferred), `gap` apart; as wide as `fixedWidth` when that is set. */
std::unique_ptr<Widget> makeControlRow(std::vector<std::pair<std::unique_ptr<Widget>, int>> items, int gap,
    int fixedWidth)
{
    auto row = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, gap);
    int width = 0;
    int height = 0;
    for (auto& [widget, itemWidth] : items) {
        // Measured here because the widget is moved into the layout at the end of the step.
        const Size preferred = widget->preferredSize();
        const int basis = itemWidth > 0 ? itemWidth : preferred.width;
        // The gap counts from the second item on, when some width is already there: items of 150
        // and 70 with a gap of 8 give 150, then 150 + 78 = 228.
        width += basis + (width > 0 ? gap : 0);
        height = std::max({ height, preferred.height, 26 }); // a select reports no height of its own
        layout->addWidget(std::move(widget), fixedBasisItem(basis));
    }
    row->setLayout(std::move(layout));
    row->setPreferredSize({ fixedWidth > 0 ? fixedWidth : width, height });
    return row;
}

std::unique_ptr<Widget> makeCheckRow(bool checked, const std::string& label, std::function<void(bool)> onToggle)
{
    const Palette& p = currentPalette();
    const Font font = uiFont(400, 12);
    auto style = std::make_shared<CheckBoxStyle>(p[0], 0xffffffff, p[12], p[9], 1.0f, 16.0f, 8.0f, font, p[15]);
    auto box = std::make_unique<CheckBox>(label, std::move(style));
    box->setChecked(checked);
    // The handler is held by the box's own signal, so it can use a plain pointer to the box.
    CheckBox* plain = box.get();
    box->clicked.connect([plain, onToggle = std::move(onToggle)](ButtonClickEvent&) { onToggle(plain->isChecked()); });
    // Adding 1 before the cast keeps a fraction from being cut off: an advance of 50.3 gives 51,
    // and 75 with the 24 px added beside the text.
    box->setPreferredSize({ int(textAdvance(label, font) + 1) + 24, 18 });
    return box;
}

// The selection is made before the select is returned, so a handler the caller connects afterwards
// does not hear of it. The height equals the least row height in makeControlRow().
std::unique_ptr<Select> makeCompactSelect(const Palette& palette, const std::vector<std::string>& items,
    std::size_t selected, int width)
{
    auto select = std::make_unique<Select>("", makeCompactSelectStyle(palette));
    for (const std::string& item : items)
        select->addItem(item);
    select->setSelectedIndex(selected);
    select->setPreferredSize({ width, 26 });
    return select;
}

} // namespace

// Shows what m_shown holds and does not read the store; only the handlers touch it, and they
// write. An accent id that matches no option leaves every swatch without a ring.
SettingsItem AppearanceSettingsSection::buildAppearanceCard(const Palette& p)
{
    const std::string& current = m_shown.accent;
    std::vector<std::pair<std::unique_ptr<Widget>, int>> accents;
    for (const AccentOption& option : accentOptions()) {
        auto swatch = std::make_unique<SwatchWidget>(option.color, option.id == current);
        swatch->setTooltip(option.label);
        // The handler keeps its own copy of the id, as it runs long after the loop. A swatch's
        // selection is fixed when it is built, so the ring moves only once the card is built
        // again.
        swatch->mouseReleased.connect([this, id = option.id](MouseButtonReleaseEvent&) { selectAccent(id); });
        accents.emplace_back(std::move(swatch), 0);
    }
    // The label shows the stored id itself, while the tooltips carry the options' labels.
    accents.emplace_back(makeStyledLabel(current, p[12], uiFont(500, 12)), 0);

    const std::string& family = m_shown.uiFontFamily;
    const std::optional<int> size = m_shown.uiFontSize;
    // Selections are set before the handlers connect, so building writes nothing.
    auto familySelect = makeCompactSelect(p, { "Inter", "System", "JetBrainsMono" },
        optionIndex(uiFontFamilyOptions, family), 150);
    familySelect->selectionChanged.connect([this](std::optional<std::size_t> index) {
        if (!index)
            return;
        if (save("The UI font", [&] { m_store->setSetting("appearance.uiFontFamily", uiFontFamilyOptions[*index]); }))
            notifyChanged();
    });
    // The entries start at 12 px, so the index is the size less 12: 14 gives 2. A stored 20 is
    // clamped to 16 and gives 4, and with no stored size index 1, "13 px", is shown.
    auto sizeSelect = makeCompactSelect(p, { "12 px", "13 px", "14 px", "15 px", "16 px" },
        size ? std::size_t(std::clamp(*size, 12, 16) - 12) : 1, 70);
    sizeSelect->selectionChanged.connect([this](std::optional<std::size_t> index) {
        // Reverses the mapping above: index 2 is saved as 14.
        if (index)
            save("The UI font size", [&] { m_store->setInt("appearance.uiFontSize", int(*index) + 12); });
    });
    std::vector<std::pair<std::unique_ptr<Widget>, int>> fonts;
    fonts.emplace_back(std::move(familySelect), 150);
    fonts.emplace_back(std::move(sizeSelect), 70);

    std::vector<SettingsItem> rows;
    rows.emplace_back(makeLabeledControl("Accent color",
                          "Used for buttons, the HEAD pill, focus rings and the workdir indicator.",
                          makeControlRow(std::move(accents), 8, 240)),
        44);
    rows.emplace_back(makeLabeledControl("UI font", "Used everywhere outside the diff viewer and inline command output.",
                          makeControlRow(std::move(fonts), 8, 0)),
        44);
    return buildBadgeCard("APPEARANCE", "accent and fonts", makeBadge("on restart"), std::move(rows), p);
}

SettingsItem AppearanceSettingsSection::buildSidebarHistoryCard(const Palette& p)
{
    // A stored format that is none of the three gives 0, so "relative" is shown as selected.
    const std::size_t index = optionIndex(dateFormatOptions, m_shown.dateFormat);
    // All three examples are measured, not just the one shown, so the row below gets the same
    // width whichever format is selected.
    int widest = 0;
    for (const std::string& example : dateFormatExamples())
        widest = std::max(widest, makeBadgeLabel(example)->preferredSize().width);
    // The segment's index picks the value to save: the second one writes "iso8601". Only a
    // successful write is followed by a notification.
    auto segmented = makeSegmented({ "Relative", "ISO 8601", "Locale" }, index, [this](std::size_t i) {
        if (save("The date format", [&] { m_store->setSetting("appearance.dateFormat", dateFormatOptions[i]); }))
            notifyChanged();
    });
    // Taken before the control is moved into the row, since the row's width further down needs it.
    const int segmentedWidth = segmented->preferredSize().width;
    std::vector<std::pair<std::unique_ptr<Widget>, int>> dates;
    dates.emplace_back(std::move(segmented), 0);
    dates.emplace_back(makeBadgeLabel(dateFormatExamples()[index]), 0);

    // Makes the toggle handler for one setting. The handler keeps only the pointer to the key, so
    // callers must pass text that outlives it, as the two string literals below do.
    auto grouping = [this](const char* key) {
        return [this, key](bool on) {
            if (!save("The branch grouping", [&] { m_store->setBool(key, on); }))
                return;
            // Called directly within the click, unlike notifyChanged(), which posts its callback.
            // A failed save has returned before this, so the callback runs only after the store
            // has the new value.
            if (m_onAppearanceChanged)
                m_onAppearanceChanged();
        };
    };
    std::vector<std::pair<std::unique_ptr<Widget>, int>> switches;
    switches.emplace_back(makeCheckRow(m_shown.groupBySlash, "<x>/<y>",
                              grouping("appearance.collapseRefs.slash")),
        0);
    switches.emplace_back(makeCheckRow(m_shown.groupByDash, "<x>-<y>",
                              grouping("appearance.collapseRefs.dash")),
        0);

    std::vector<SettingsItem> rows;
    // The extra 10 is the gap between the two items: segments of 200 and a widest example of 150
    // make a row of 360.
    rows.emplace_back(makeLabeledControl("Date format", "", makeControlRow(std::move(dates), 10, widest + segmentedWidth + 10)),
        44);
    rows.emplace_back(makeLabeledControl("Collapse refs", "", makeControlRow(std::move(switches), 16, 0)), 44);
    return buildCard("SIDEBAR & HISTORY", "how lists and the graph render", "", std::move(rows), p);
}

} // namespace vantor::desktop
