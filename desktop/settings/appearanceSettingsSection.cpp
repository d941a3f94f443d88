/*
 * Builds the appearance section of the settings and saves what is picked there. build() reads the
 * stored values into m_shown once, and the cards are then made from that copy, so they all show
 * the same state. A pick goes through save(); theme, accent, font family and date format then call
 * notifyChanged(), which posts the owner's callback to the UI executor, while the branch grouping
 * calls its own callback at once. Since the handlers do not update m_shown, a new choice appears
 * in it only with the next build().
 */
#include "desktop/settings/appearanceSettingsSection.h"

#include "foundation/settingsStore.h"
#include "common/ifAlive.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/rectF.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/font.h"
#include "glimra/ui/label.h"

#include <boost/asio/post.hpp>

#include <array>

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

/** One theme tile: the kit's colours of the variant, with its display name and two words. */
struct ThemeVariant {
    ThemeVariantColors colors;
    const char* name;
    const char* description;
};

// Joins the kit's colours and the names below by position alone, so a change in the kit's order
// must be repeated here or tiles would carry the wrong name.
std::vector<ThemeVariant> themeTiles()
{
    // Names in the kit's order of the variants: calmLinen, editorialObsidian, consoleDeep, tideMinimal.
    static constexpr std::array<std::pair<const char*, const char*>, 4> names = { {
        { "Calm Linen", "warm light" },
        { "Editorial Obsidian", "warm dark" },
        { "Console Deep", "cool dark" },
        { "Tide Minimal", "cool light" },
    } };
    std::vector<ThemeVariant> tiles;
    const auto variants = themeVariants();
    // Ends with the shorter list: a fifth variant without a name here would get no tile, and a
    // name without a variant is not read.
    for (std::size_t i = 0; i < variants.size() && i < names.size(); ++i)
        tiles.push_back({ variants[i], names[i].first, names[i].second });
    return tiles;
}

gfx::Paint filled(std::uint32_t color)
{
    gfx::Paint paint(color);
    paint.setAntiAlias(true);
    return paint;
}

// Starts from filled(), so outlines are smoothed like the areas.
gfx::Paint stroked(std::uint32_t color, float width)
{
    gfx::Paint paint = filled(color);
    paint.setStyle(gfx::PaintStyle::Stroke);
    paint.setStrokeWidth(width);
    return paint;
}

/** A miniature window in the variant's own colours: title bar, sidebar, list with a highlighted line, details. */
class ThemeThumbWidget : public Widget {
public:
    explicit ThemeThumbWidget(const ThemeVariantColors& variant)
        : m_variant(variant)
    {
    }
    Size preferredSize() const override { return { 172, 92 }; }
    Size minimumSize() const override { return { 172, 92 }; }
    Size maximumSize() const override { return { 172, 92 }; }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        const float w = float(width());
        const float h = float(height());
        // Without an area the column widths below would be zero or negative.
        if (w <= 0 || h <= 0)
            return;
        // The widths of sidebar and list are shares of the whole and the details pane takes the
        // rest, so the three always fill it: 172 px gives about 44.7, 79.1 and 48.2.
        const float s = 0.26f * w;
        const float m = 0.46f * w;
        const float r = w - s - m;
        // Draws one line of pretended text, 3 px high; the corner radius of 1.5 is half of that,
        // so its ends are round.
        const auto bar = [&](float left, float top, float length, std::uint32_t color) {
            canvas->drawRoundRect(gfx::RectF::fromXYWH(left, top, length, 3), 1.5f, 1.5f, filled(color));
        };
        canvas->save();
        // The areas below are plain rectangles; the clip gives them the window's rounded corners.
        canvas->clipRoundRect(gfx::RectF { 0, 0, w, h }, 6, 6, true);
        canvas->drawRect(gfx::RectF { 0, 0, w, h }, filled(m_variant.surface));
        canvas->drawRect(gfx::RectF { 0, 0, w, 14 }, filled(m_variant.background));
        canvas->drawCircle(8, 7, 2.2f, filled(0xffed6a5e));
        canvas->drawCircle(15, 7, 2.2f, filled(0xfff5bf4f));
        canvas->drawCircle(22, 7, 2.2f, filled(0xff61c44b));
        canvas->drawRect(gfx::RectF { 0, 14, s, h }, filled(m_variant.background));
        canvas->drawCircle(8, 22, 3, filled(m_variant.accent));
        const float sidebarWidths[] = { 0.7f, 0.5f, 0.7f, 0.5f };
        // Four bars, 8 px apart from y = 32 to 56. Taking 12 off the sidebar's width leaves 6 px
        // on either side of a full-length bar.
        for (int i = 0; i < 4; ++i)
            bar(6, 32.0f + 8 * i, sidebarWidths[i] * (s - 12), m_variant.border);
        const float listWidths[] = { 0.85f, 0.7f, 0.85f, 0.5f, 0.85f, 0.4f };
        // The third line, at y = 22 + 16 = 38, gets the accent colour as the highlighted one.
        for (int i = 0; i < 6; ++i)
            bar(s + 8, 22.0f + 8 * i, listWidths[i] * (m - 16), i == 2 ? m_variant.accent : m_variant.border);
        // The four values are edges, not a position and a size: the pane runs from x = s + m to
        // the right edge, below the 14 px title bar.
        canvas->drawRect(gfx::RectF { s + m, 14, w, h }, filled(m_variant.background));
        const float paneWidths[] = { 0.85f, 0.5f, 0.7f };
        for (int i = 0; i < 3; ++i)
            bar(s + m + 6, 22.0f + 8 * i, paneWidths[i] * (r - 12), m_variant.border);
        canvas->restore();
        // Drawn after the clip is lifted, so the clip's edge does not trim it. The inset of 0.5
        // puts the middle of the 1 px line half a pixel inside, which keeps its full width within
        // the widget.
        canvas->drawRoundRect(gfx::RectF { 0.5f, 0.5f, w - 0.5f, h - 0.5f }, 6, 6, stroked(m_variant.border, 1));
    }

private:
    ThemeVariantColors m_variant;
};

/** A rounded panel that takes every click itself: a whole tile is one target. */
class TilePanel : public RoundPanel {
public:
    using RoundPanel::RoundPanel;
    // With no child reported at any point, a click on the thumbnail or a label reaches the tile,
    // whose mouseReleased is the one connected.
    Widget* childAt(Point) override { return nullptr; }
};

std::unique_ptr<Widget> buildThemeTile(const ThemeVariant& variant, bool selected, const Palette& p,
    std::function<void()> onSelect)
{
    // Selection changes three things at once: a tinted ground, another border colour and a border
    // of 1.5 instead of 1.
    auto tile = std::make_unique<TilePanel>(selected ? accentTint(p, 0x26) : p[0], selected ? p[15] : p[9], 10.0f,
        selected ? 1.5f : 1.0f);
    auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 8);
    column->setPadding(8, 8, 8, 8);
    column->addWidget(std::make_unique<ThemeThumbWidget>(variant.colors),
        { .grow = 0, .shrink = 0, .basis = 92, .alignSelf = AlignSelf::Stretch });
    auto nameRow = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 6);
    nameRow->addWidget(makeStyledLabel(variant.name, p[11], uiFont(700, 12)), shrinkingItem()); // "…" in a narrow tile
    column->addWidget(widgetWithLayout(std::move(nameRow)), fixedBasisItem(16));
    column->addWidget(makeStyledLabel(variant.description, p[13], uiFont(400, 11)), fixedBasisItem(14));
    tile->setLayout(std::move(column));
    tile->mouseReleased.connect([onSelect = std::move(onSelect)](MouseButtonReleaseEvent&) { onSelect(); });
    return tile;
}

} // namespace

// Gives the position of a stored value among its options. Anything unknown gives 0, so the first
// entry of each options array is also its fallback: "Arial" among the UI fonts selects "Inter".
std::size_t optionIndex(const std::string (&options)[3], const std::string& value)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if (options[i] == value)
            return i;
    }
    return 0;
}

// The store is used again by each build and each later pick, with no test for null, so it must be
// valid for as long as the section is in use.
AppearanceSettingsSection::AppearanceSettingsSection(vantor::SettingsStore* store,
    boost::asio::any_io_executor uiExecutor, const std::filesystem::path& assetsDir)
    : m_store(store)
    , m_uiExecutor(std::move(uiExecutor))
    , m_assetsDir(assetsDir)
{
}

// Gives whether the write went through; callers that notify do so only on true, so nobody is told
// of a value that was not stored.
bool AppearanceSettingsSection::save(const std::string& what, const std::function<void()>& write)
{
    // The window is looked up at each save, as the section may have no host; null is then passed
    // on.
    return saveSettings(host ? host->window() : nullptr, m_assetsDir, what, write);
}

AppearanceSettingsSection::~AppearanceSettingsSection() = default;

void AppearanceSettingsSection::setOnChanged(std::function<void()> callback) { m_onChanged = std::move(callback); }

void AppearanceSettingsSection::setOnAppearanceChanged(std::function<void()> callback)
{
    m_onAppearanceChanged = std::move(callback);
}

void AppearanceSettingsSection::notifyChanged()
{
    if (!m_onChanged)
        return;
    // The callback may lead to the section being rebuilt, which would destroy the widget whose
    // handler is still running, so it is posted and not called here. It is copied too, so the
    // posted call does not read m_onChanged, which may have been replaced by then.
    boost::asio::post(m_uiExecutor, vantor::ifAlive(m_alive, [callback = m_onChanged] { callback(); }));
}

void AppearanceSettingsSection::build(const AddSettingsItem& addItem, const AddSettingsSpacing& addSpacing,
    const Palette& palette)
{
    auto add = [&](SettingsItem item) {
        addItem(std::move(item.first), item.second);
        addSpacing(16);
    };
    add(buildHeader(palette));
    const std::string what = "The appearance settings";
    // The read comes before any card is made. When it fails, the section is still built in full,
    // with a row giving the error above the cards.
    if (auto read = readSettings(what, [this] { return readShownValues(); })) {
        m_shown = std::move(*read);
    } else {
        // Back to the defaults, so values from an earlier build() do not pass for the current
        // ones.
        m_shown = {};
        add(buildNotReadRow(what, read.error()));
    }
    add(buildThemeCard(palette));
    add(buildAppearanceCard(palette));
    add(buildSidebarHistoryCard(palette));
}

// Fills a local copy, so a read that throws halfway leaves no mix of old and new in m_shown. A
// setting that is not stored keeps the default ShownValues gives it.
AppearanceSettingsSection::ShownValues AppearanceSettingsSection::readShownValues()
{
    ShownValues values;
    values.themeVariant = m_store->getSetting("appearance.themeVariant").value_or(values.themeVariant);
    values.accent = m_store->getSetting("appearance.accent").value_or(values.accent);
    values.uiFontFamily = m_store->getSetting("appearance.uiFontFamily").value_or(values.uiFontFamily);
    // Stays empty when nothing is stored; the size select in buildAppearanceCard() then chooses
    // what to show.
    values.uiFontSize = m_store->getInt("appearance.uiFontSize");
    values.dateFormat = m_store->getSetting("appearance.dateFormat").value_or(values.dateFormat);
    values.groupBySlash = m_store->getBool("appearance.collapseRefs.slash").value_or(values.groupBySlash);
    values.groupByDash = m_store->getBool("appearance.collapseRefs.dash").value_or(values.groupByDash);
    return values;
}

SettingsItem AppearanceSettingsSection::buildHeader(const Palette& palette)
{
    return buildSectionHeading("Appearance",
        "Pick a theme, accent and font. Theme, accent and font take effect the next time Vantor starts.", nullptr,
        palette);
}

// Stores first and notifies second, so a section rebuilt by the callback already reads the new
// theme.
void AppearanceSettingsSection::selectThemeVariant(const std::string& id)
{
    if (save("The theme", [&] { m_store->setSetting("appearance.themeVariant", id); }))
        notifyChanged();
}

void AppearanceSettingsSection::selectAccent(const std::string& id)
{
    if (save("The accent colour", [&] { m_store->setSetting("appearance.accent", id); }))
        notifyChanged();
}

SettingsItem AppearanceSettingsSection::buildThemeCard(const Palette& palette)
{
    // A stored id that matches no variant leaves all tiles unselected.
    const std::string& current = m_shown.themeVariant;
    auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Stretch, 12);
    for (const ThemeVariant& variant : themeTiles()) {
        // A copy of its own for the handler: the vector from themeTiles() is gone after the loop,
        // while the tile can be clicked much later.
        const std::string id = variant.colors.id;
        // A basis of 0 with equal growth gives all tiles the same width whatever their text: four
        // tiles in 760 px share 760 - 3 * 12 = 724, so 181 each.
        row->addWidget(buildThemeTile(variant, id == current, palette, [this, id] { selectThemeVariant(id); }),
            { .grow = 1, .shrink = 1, .basis = 0, .alignSelf = AlignSelf::Stretch });
    }
    std::vector<SettingsItem> rows;
    rows.emplace_back(widgetWithLayout(std::move(row)), 152);
    return buildBadgeCard("THEME", "applies to every window, including dialogs", makeBadge("on restart"),
        std::move(rows), palette);
}

} // namespace vantor::desktop
