/*
 * Shows the welcome page and turns clicks on it into the page's signals. The rows of the settings
 * store are copied into m_entries, then the whole widget tree is thrown away and built anew from
 * them, so a refresh always goes in the order load, then rebuild. The action cards and the recent
 * list own no behaviour: their signals are forwarded through connections that each rebuild
 * replaces. Beside this runs the "Still checking…" state, in which a timer marks a row once a
 * folder check has lasted a second. It is kept in the page and not just in the list, because the
 * list does not survive a rebuild.
 */
#include "desktop/startPages/mainPage.h"

#include "common/isolatedName.h"
#include "desktop/kit/paints.h"

#include "foundation/settingsStore.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/font.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/uiClock.h"

namespace vantor::desktop {

namespace gfx = glimra::gfx;
namespace ui = glimra::ui;

namespace {

constexpr int columnWidth = 700;
constexpr int sideMargin = 24; // beside a column narrowed by the window
// Painting, hit-testing and the height buildColumn() reserves all use this value; a row drawn at
// another height would answer clicks meant for its neighbour.
constexpr int recentRowHeight = 64;
// Compared with measured time on ticks 250 ms apart, so the text appears on the first tick at or
// after one second, not exactly at it.
constexpr std::chrono::seconds stillCheckingAfter { 1 };
const std::string stillCheckingText = "Still checking…";
const std::string recentListName = "The list of recent repositories";

/** One of the three cards: an icon on a tinted tile, a bold title and a description. */
class RepoActionCard : public ui::Widget {
public:
    RepoActionCard(ui::Image icon, std::string title, std::string description)
        : m_icon(std::move(icon))
        , m_title(std::move(title))
        , m_description(std::move(description))
    {
    }
    ~RepoActionCard() override = default;

    // No width is asked for: the cards share the row's width. The height equals the 160 that
    // buildColumn() gives the row.
    ui::Size preferredSize() const override { return { 0, 160 }; }
    bool isHovered() const { return m_hovered; }

    ui::Signal<> clicked;

protected:
    void paint(gfx::Canvas* canvas, const ui::Rect&) override
    {
        const float w = float(width());
        const float h = float(height());
        if (w <= 0 || h <= 0)
            return;
        const Palette& palette = currentPalette();
        canvas->drawRoundRect({ 0, 0, w, h }, 8, 8, antiAliasedPaint(palette[m_hovered ? 4 : 3]));
        // A 1 px stroke is centred on its path, so the half-pixel inset makes it cover 0 to 1 and
        // keeps it inside the widget.
        canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, 8, 8, antiAliasedStroke(palette[m_hovered ? 15 : 9], 1));
        // The tile takes the accent at a low alpha, so it reads in every theme.
        canvas->drawRoundRect({ 16, 16, 60, 60 }, 8, 8, antiAliasedPaint((palette[15] & 0x00FFFFFF) | 0x1E000000));
        // The tile is 44 px wide (16 to 60) and the icon 24, hence the 10 px inset on each side.
        // An icon that failed to load leaves the tile empty.
        if (m_icon.isValid())
            m_icon.draw(canvas, { 26, 26, 50, 50 });
        const ui::Font titleFont = uiFont(700, 15);
        const ui::Font descriptionFont = uiFont(400, 12);
        const gfx::FontMetrics title = ui::fontMetrics(titleFont);
        const gfx::FontMetrics description = ui::fontMetrics(descriptionFont);
        // Ascents are negative, measured up from the baseline, so subtracting one puts the top of
        // the text at 74. With an ascent of -14 the baseline is 88.
        const float titleBaseline = 74 - title.ascent;
        // A narrow card ends its texts in "…" inside its padding.
        ui::drawFittedLine(canvas, m_title, titleFont, 16, w - 16, titleBaseline, palette[11]);
        // The description's top lies 6 px under the title's descent. With a title baseline of 88,
        // a descent of 4 and a description ascent of -11, its baseline is 88 + 4 + 6 + 11 = 109.
        ui::drawFittedLine(canvas, m_description, descriptionFont, 16, w - 16,
                           titleBaseline + title.descent + 6 - description.ascent, palette[12]);
    }
    void mouseReleaseEvent(ui::MouseButtonReleaseEvent&) override { clicked.emit(); }
    void mouseEnterEvent(ui::MouseEnterEvent&) override
    {
        m_hovered = true;
        update();
    }
    void mouseLeaveEvent(ui::MouseLeaveEvent&) override
    {
        m_hovered = false;
        update();
    }

private:
    ui::Image m_icon;
    std::string m_title;
    std::string m_description;
    bool m_hovered = false;
};

/** All recent repositories in one widget: 64 px rows, hit-tested by row. */
class RecentRepoList : public ui::Widget {
public:
    // The list holds its own copy of the entries, so its row numbers stay right while the page
    // reloads m_entries, up to the rebuild that replaces the list.
    RecentRepoList(ui::Image icon, std::vector<RecentRepoEntry> entries)
        : m_icon(std::move(icon))
        , m_entries(std::move(entries))
    {
    }
    ~RecentRepoList() override = default;

    // Five entries give 320 px; the width is left to the layout.
    ui::Size preferredSize() const override { return { 0, recentRowHeight * int(m_entries.size()) }; }

    ui::Signal<std::string> activated;

    /** The row of the entry stored as `localPath` says "Still checking…" in place of its time; none: no row does. */
    void setStillChecking(std::optional<std::string> localPath)
    {
        // Rows are matched by comparing this text with the stored path, so it must be spelled as
        // stored. A path that no row has marks nothing.
        m_stillChecking = std::move(localPath);
        update();
    }

protected:
    // Each row is drawn from its own top: row 1 starts at 64, has its centre at 96 and its icon
    // from 88 to 104. The hover fill comes first, so the divider and texts stay visible on it.
    void paint(gfx::Canvas* canvas, const ui::Rect&) override
    {
        const Palette& palette = currentPalette();
        const float w = float(width());
        const ui::Font nameFont = uiFont(700, 13);
        const ui::Font pathFont = monospaceFont(11);
        const float nameAscent = ui::fontMetrics(nameFont).ascent;
        const float pathAscent = ui::fontMetrics(pathFont).ascent;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const RecentRepoEntry& entry = m_entries[i];
            const float top = float(recentRowHeight * int(i));
            const float centre = top + recentRowHeight / 2.0f;
            // Row 0 is a valid index, so the index alone cannot say "no row"; m_hover does.
            if (m_hover && m_hoveredRow == i)
                canvas->drawRect({ 0, top, w, top + recentRowHeight }, gfx::Paint(palette[6]));
            if (i > 0)
                canvas->drawRect({ 0, top, w, top + 1 }, gfx::Paint(palette[9]));
            if (m_icon.isValid()) {
                const int iconTop = int(centre - 8);
                m_icon.draw(canvas, { 12, iconTop, 28, iconTop + 16 });
            }
            // An empty m_stillChecking equals no string, so every row then shows its time. Both
            // choices are const strings, so the reference binds without a copy.
            const std::string& when = m_stillChecking == entry.localPath ? stillCheckingText : entry.lastOpened;
            // The time is measured before the other texts because they have to stop 12 px short of
            // it. In a 700 px list a time 100 px wide starts at 588, and the name and path end by
            // 576.
            const float timeLeft = w - 12 - ui::textAdvance(when, pathFont);
            ui::drawText(canvas, when, pathFont, timeLeft, centre - pathAscent / 2, palette[13]);
            // The name and the path end in "…" short of the time.
            ui::drawFittedLine(canvas, entry.name, nameFont, 40, timeLeft - 12, centre - 10 - nameAscent, palette[11]);
            // A repository without a remote shows its path alone, with no separator before it.
            std::string second = isolatedName(entry.localPath);
            if (!entry.remote.empty())
                second = isolatedName(entry.remote) + " · " + second;
            ui::drawFittedLine(canvas, second, pathFont, 40, timeLeft - 12, centre + 6 - pathAscent, palette[12]);
        }
    }
    void mouseMoveEvent(ui::MouseMoveEvent& event) override
    {
        std::size_t row = rowAt(event.position().y);
        // Repaints when the row changes, not on each move. m_hover is tested too, so that coming
        // back to the row left last still lights it up.
        if (m_hover && m_hoveredRow == row)
            return;
        m_hoveredRow = row;
        m_hover = true;
        update();
    }
    void mouseLeaveEvent(ui::MouseLeaveEvent&) override
    {
        m_hover = false;
        update();
    }
    void mouseReleaseEvent(ui::MouseButtonReleaseEvent& event) override
    {
        // A negative y has to be refused here: integer division rounds towards zero, so -10 / 64
        // would pick row 0.
        if (event.button() != ui::MouseButton::Left || event.position().y < 0)
            return;
        // Unlike rowAt(), this does not clamp: a release below the last row must open nothing. The
        // path is copied for the emission, since the entry goes when the list does.
        const std::size_t row = std::size_t(event.position().y / recentRowHeight);
        if (row >= m_entries.size())
            return;
        // The main window may rebuild the page, and so delete this list, inside
        // the emission: nothing of the list is touched after it.
        activated.emit(std::string(m_entries[row].localPath));
    }

private:
    // Gives the row to highlight, with y = 130 giving row 2. Past the end it answers the last row,
    // and for an empty list 0, which is no valid index; paint() merely compares the result with
    // its loop counter and never indexes by it.
    std::size_t rowAt(int y) const
    {
        const int row = y / recentRowHeight;
        if (row < 0 || std::size_t(row) >= m_entries.size())
            return m_entries.empty() ? 0 : m_entries.size() - 1;
        return std::size_t(row);
    }

    ui::Image m_icon;
    std::vector<RecentRepoEntry> m_entries;
    std::optional<std::string> m_stillChecking;
    std::size_t m_hoveredRow = 0;
    bool m_hover = false;
};

// Neither grows nor shrinks, so a section keeps its height in a short window. `align` lets a
// single section stretch across a column that otherwise centres its children.
ui::FlexItem fixedHeight(int height, ui::AlignSelf align = ui::AlignSelf::Auto)
{
    return { .grow = 0, .shrink = 0, .basis = height, .alignSelf = align };
}

} // namespace

MainPage::MainPage(const std::filesystem::path& assetsDir, vantor::SettingsStore* settings)
    : m_assetsDir(assetsDir)
    , m_settings(settings)
{
    // Runs on every tick of a check. Early ticks return with the timer still going; the first one
    // past the limit stops it, since the row needs marking once.
    m_checkTimerConnection = m_checkTimer.onExpired().connect([this] {
        if (glimra::ui::uiClockNow() - m_checkStartedAt < stillCheckingAfter)
            return;
        m_checkTimer.stop();
        // Recorded in the page before the list is told, and also when there is no list, so that a
        // list built later can take the mark over.
        m_stillChecking = true;
        if (m_recentList)
            static_cast<RecentRepoList*>(m_recentList)->setStillChecking(m_checking);
    });
    // Loading comes first because buildColumn() decides from m_entries and m_recentListUnread
    // which sections exist.
    loadRecentRepositories();
    rebuild();
}

MainPage::~MainPage() { m_checkTimer.stop(); }

// Starts, replaces or ends a check. Everything of the former check is undone before the new one is
// looked at, so two rows are never marked for different checks.
void MainPage::setChecking(std::optional<std::string> localPath)
{
    // Being told the same folder again must not start its second anew.
    if (localPath == m_checking)
        return;
    m_checkTimer.stop();
    m_checking = std::move(localPath);
    m_stillChecking = false;
    if (m_recentList)
        static_cast<RecentRepoList*>(m_recentList)->setStillChecking(std::nullopt);
    if (!m_checking)
        return;
    // Ticks share their phase with other timers of the interval: the time is measured.
    m_checkStartedAt = glimra::ui::uiClockNow();
    // Setting the interval is what sets the timer going; no separate start follows. The start time
    // is taken before it, so the first tick compares with the new check.
    m_checkTimer.setExpirationInterval(std::chrono::milliseconds(250));
}

// During the first second this is none although checking() already names the folder.
std::optional<std::string> MainPage::stillChecking() const
{
    return m_stillChecking ? m_checking : std::nullopt;
}

void MainPage::refresh()
{
    loadRecentRepositories();
    rebuild();
}

void MainPage::visibilityChangedEvent(ui::VisibilityChangedEvent& event)
{
    if (event.isVisible())
        refresh();
}

// Replaces m_entries as a whole after a good read. A failed read returns before clear(), and
// without a store the entries stay as they are.
void MainPage::loadRecentRepositories()
{
    if (!m_settings)
        return;
    const auto rows = readSettings(recentListName, [this] { return m_settings->recentRepositories(); });
    if (!rows) {
        m_recentListUnread = rows.error(); // the list read before stays, with a word that it may be old
        return;
    }
    m_recentListUnread.reset();
    m_entries.clear();
    m_entries.reserve(rows->size());
    // Stored oldest first; shown newest first.
    for (auto row = rows->rbegin(); row != rows->rend(); ++row)
        m_entries.push_back({ row->name, row->remote, row->local_path, row->last_opened });
}

// Builds every child again, which also brings the labels and tinted icons up to the current
// palette, as they take their colours when built.
void MainPage::rebuild()
{
    // Cleared before the children go, because it points at one of them. buildColumn() sets it
    // again if there are entries.
    m_recentList = nullptr;
    clearChildren();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Stretch, 0);
    layout->setPadding(0, sideMargin, 0, sideMargin);
    // One spacer on each side keeps the column centred. A 1000 px window leaves 952 inside the
    // margins, so 252 remain beside the column, 126 on each side.
    layout->addWidget(std::make_unique<ui::Widget>(), spacerItem());
    auto column = std::make_unique<ui::Widget>();
    buildColumn(*column);
    // Narrower in a narrow window, so that the three cards show whole.
    layout->addWidget(std::move(column), { .grow = 0, .shrink = 1, .basis = columnWidth });
    layout->addWidget(std::make_unique<ui::Widget>(), spacerItem());
    setLayout(std::move(layout));
}

void MainPage::buildColumn(ui::Widget& column)
{
    auto layout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Center, 0);
    layout->setPadding(60, 0, 40, 0);
    // 100 is the sum of the parts in buildLogo(): 64 for the mark, 12 of space and 24 for the
    // lettering.
    layout->addWidget(buildLogo(), fixedHeight(100));
    layout->addWidget(std::make_unique<ui::Widget>(), fixedHeight(24));
    layout->addWidget(buildSubtitle(), fixedHeight(20));
    layout->addWidget(std::make_unique<ui::Widget>(), fixedHeight(20));
    layout->addWidget(buildActionCards(), fixedHeight(160, ui::AlignSelf::Stretch));
    // Independent of the entries below: a first read that fails shows this line with no list under
    // it.
    if (m_recentListUnread) {
        layout->addWidget(std::make_unique<ui::Widget>(), fixedHeight(20));
        layout->addWidget(makeLoadFailureLabel(settingsNotReadText(recentListName, *m_recentListUnread), 12),
                          fixedHeight(18, ui::AlignSelf::Stretch));
    }
    // With no entries the header is left out as well, and m_recentList stays null, which its users
    // test for.
    if (!m_entries.empty()) {
        layout->addWidget(std::make_unique<ui::Widget>(), fixedHeight(28));
        layout->addWidget(buildRecentHeader(), fixedHeight(24, ui::AlignSelf::Stretch));
        layout->addWidget(std::make_unique<ui::Widget>(), fixedHeight(8));
        layout->addWidget(buildRecentReposList(), fixedHeight(recentRowHeight * int(m_entries.size()), ui::AlignSelf::Stretch));
    }
    layout->addWidget(std::make_unique<ui::Widget>(), spacerItem());
    column.setLayout(std::move(layout));
}

std::unique_ptr<ui::Widget> MainPage::buildLogo()
{
    const Palette& palette = currentPalette();
    auto logo = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Center, 0);
    // Rendered at about five times the shown size in nearly the same proportions: 420 to 326
    // against 82 to 64.
    layout->addWidget(std::make_unique<SvgWidget>(ui::Image::fromSvgFileSized((m_assetsDir / "vantor-logo.svg").string(), 420, 326),
                                                  ui::Size { 82, 64 }, palette[11]),
                      fixedBasisItem(64));
    layout->addWidget(std::make_unique<ui::Widget>(), fixedBasisItem(12));
    layout->addWidget(std::make_unique<SvgWidget>(ui::Image::fromSvgFileSized((m_assetsDir / "vantor-text.svg").string(), 643, 97),
                                                  ui::Size { 159, 24 }, palette[11]),
                      fixedBasisItem(24));
    logo->setLayout(std::move(layout));
    return logo;
}

std::unique_ptr<ui::Widget> MainPage::buildSubtitle()
{
    const ui::Font font = uiFont(400, 13);
    // Sized to its text, so the centred column centres it.
    return makeLabel("Open a local repository, clone one from a URL, or initialize a new project.",
                     std::make_shared<ui::LabelStyle>(currentPalette()[12], font), font);
}

std::unique_ptr<ui::Widget> MainPage::buildActionCards()
{
    const std::uint32_t accent = currentPalette()[15];
    auto cards = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Stretch, 12);
    struct CardSpec {
        const char* icon;
        const char* title;
        const char* description;
        ui::Signal<>* signal;
        ui::ScopedConnection* connection;
    };
    // The specs hold pointers to members of the page, so one loop can serve all cards.
    const CardSpec specs[] = {
        { "openRepo.svg", "Open repository", "Choose a folder on your disk", &openRequested, &m_openConnection },
        { "cloneUrl.svg", "Clone from URL", "Pull a remote repository", &cloneRequested, &m_cloneConnection },
        { "newRepo.svg", "New repository", "Initialize a fresh project", &newRequested, &m_newConnection },
    };
    for (const CardSpec& spec : specs) {
        // The click handler captures the signal's pointer and not the spec, which is gone once
        // this function returns. Storing the connection drops the one to the card of the previous
        // build.
        auto* card = layout->addWidget(
            std::make_unique<RepoActionCard>(loadTintedSvgIcon(m_assetsDir / spec.icon, accent, 24), spec.title, spec.description),
            spacerItem());
        *spec.connection = card->clicked.connect([signal = spec.signal] { signal->emit(); });
    }
    cards->setLayout(std::move(layout));
    return cards;
}

std::unique_ptr<ui::Widget> MainPage::buildRecentHeader()
{
    const Palette& palette = currentPalette();
    auto header = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 8);
    layout->addWidget(std::make_unique<SvgWidget>(loadTintedSvgIcon(m_assetsDir / "recentRepos.svg", palette[13], 14),
                                                  ui::Size { 14, 14 }, palette[13]),
                      fixedBasisItem(14));
    const ui::Font font = uiFont(700, 11);
    layout->addWidget(makeLabel("RECENT REPOSITORIES", std::make_shared<ui::LabelStyle>(palette[13], font), font), spacerItem());
    header->setLayout(std::move(layout));
    return header;
}

std::unique_ptr<ui::Widget> MainPage::buildRecentReposList()
{
    // m_entries is copied into the list here, not moved: the page still needs it for entries() and
    // for the next rebuild.
    auto list = std::make_unique<RecentRepoList>(loadTintedSvgIcon(m_assetsDir / "gitRepo.svg", currentPalette()[12], 16), m_entries);
    m_recentConnection = list->activated.connect(
        [this](const std::string& localPath) { repositoryChosen.emit(std::filesystem::path(localPath)); });
    // A rebuild in the middle of a long check would otherwise lose the mark, as the timer has
    // already stopped and would not set it again.
    list->setStillChecking(stillChecking());
    // The raw pointer stays right after the return, because handing over the unique_ptr does not
    // move the widget itself.
    m_recentList = list.get();
    return list;
}

} // namespace vantor::desktop
