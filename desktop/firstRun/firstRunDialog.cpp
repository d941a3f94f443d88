/*
 * Runs a list of detection probes one after another on a worker executor and shows their progress
 * in a fixed-size dialog. The constructor stores the probes, builds the widgets and then starts
 * the first probe; each completion comes back on the UI executor, updates its row and starts the
 * next. State changes pass through setProbeState, which redraws the row, the counters and the pill
 * from m_entries, the state they share. A timer refreshes the elapsed time in between. Once every
 * probe is done, failed ones included, Continue appears, and the owner hears of the user's choice
 * through the continued and cancelled signals.
 */
#include "desktop/firstRun/firstRunDialog.h"

#include "desktop/kit/paints.h"

#include "common/ifAlive.h"
#include "desktop/kit/divider.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/common/logging.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/badgeStyle.h"
#include "glimra/ui/dialogStyle.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/progressIndicator.h"
#include "glimra/ui/progressIndicatorStyle.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/spinner.h"
#include "glimra/ui/spinnerStyle.h"
#include "glimra/ui/textPainter.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>

#include <fmt/format.h>

namespace vantor::desktop {

namespace gfx = glimra::gfx;
namespace ui = glimra::ui;

namespace {

constexpr int dialogWidth = 560;
constexpr int dialogHeight = 700;
constexpr int rowHeight = 56;
constexpr int badgeVariantOwnColours = 4;

// Replaces the top byte of an ARGB colour and keeps the other three: 0xFF336699 with alpha 0x1E
// gives 0x1E336699. The alpha must lie in 0 to 0xFF, since higher bits are shifted out.
std::uint32_t withAlpha(std::uint32_t color, std::uint32_t alpha) { return (color & 0x00FFFFFF) | (alpha << 24); }

// The badge styles read the palette when they are made and keep those colours, whereas the paint
// methods below read it at each paint. refreshRow therefore makes a new style for every state
// change.
std::shared_ptr<ui::BadgeStyle> makeQueuedBadgeStyle()
{
    return std::make_shared<ui::BadgeStyle>(0, currentPalette()[13], 0, 0.0f, 4.0f, monospaceFont(11), 10, 4, 0, 0);
}

// The fill is the accent colour at alpha 0x1E, about 12 per cent, so the text in the full accent
// colour stays readable on it.
std::shared_ptr<ui::BadgeStyle> makeScanningBadgeStyle()
{
    const std::uint32_t accent = currentPalette()[15];
    return std::make_shared<ui::BadgeStyle>(withAlpha(accent, 0x1E), accent, 0, 0.0f, 4.0f, monospaceFont(11), 12, 4, 0, 0);
}

std::shared_ptr<ui::BadgeStyle> makeDoneBadgeStyle()
{
    const std::uint32_t success = currentPalette()[18];
    return std::make_shared<ui::BadgeStyle>(withAlpha(success, 0x32), success, success, 1.0f, 4.0f, monospaceFont(11), 12, 4, 0, 0);
}

std::shared_ptr<ui::BadgeStyle> makeStatusPillStyle()
{
    const std::uint32_t accent = currentPalette()[15];
    return std::make_shared<ui::BadgeStyle>(withAlpha(accent, 0x19), accent, 0, 0.0f, 10.0f, uiFont(400, 11.5f), 10, 4, 0, 0);
}

std::shared_ptr<ui::DialogStyle> makeDialogStyle()
{
    const Palette& palette = currentPalette();
    return std::make_shared<ui::DialogStyle>(palette[26], palette[11], 0, 0.0f, 0.0f);
}

// The font goes in twice, once for the style that draws the text and once for makeLabel; both must
// be the same font.
std::unique_ptr<ui::Label> caption(std::string text, std::uint32_t color, const ui::Font& font)
{
    return makeLabel(std::move(text), std::make_shared<ui::LabelStyle>(color, font), font);
}

class HeaderPanel : public ui::Widget {
protected:
    void paint(gfx::Canvas* canvas, const ui::Rect&) override
    {
        canvas->drawRect({ 0, 0, float(width()), float(height()) }, gfx::Paint(currentPalette()[1]));
    }
};

class LogoSquare : public ui::Widget {
public:
    explicit LogoSquare(ui::Image image)
        : m_image(std::move(image))
    {
    }
    ui::Size preferredSize() const override { return { 48, 48 }; }
    ui::Size minimumSize() const override { return { 48, 48 }; }
    ui::Size maximumSize() const override { return { 48, 48 }; }

protected:
    void paint(gfx::Canvas* canvas, const ui::Rect&) override
    {
        const Palette& palette = currentPalette();
        const float w = float(width());
        const float h = float(height());
        canvas->drawRoundRect({ 0, 0, w, h }, 10, 10, antiAliasedPaint(palette[29]));
        // The outline is 1 px wide and centred on its path, so insetting the path by half a pixel
        // keeps the stroke inside the widget and on whole pixels instead of being half cut off at
        // the edge.
        canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, 10, 10, antiAliasedStroke(palette[9], 1));
        // Without a loadable logo the empty square stays, so the header keeps its layout.
        if (!m_image.isValid())
            return;
        gfx::Paint tint;
        tint.setTint(palette[11]);
        // The image goes into a layer of its own and the tint is applied when restore() merges
        // that layer. The square drawn before it is not in the layer and keeps its colours.
        canvas->saveLayer(nullptr, &tint);
        m_image.draw(canvas, { 6, 10, 42, 38 });
        canvas->restore();
    }

private:
    ui::Image m_image;
};

class ProbeListBorder : public ui::Widget {
protected:
    void paint(gfx::Canvas* canvas, const ui::Rect&) override
    {
        const Palette& palette = currentPalette();
        const float w = float(width());
        const float h = float(height());
        canvas->drawRoundRect({ 0, 0, w, h }, 8, 8, antiAliasedPaint(palette[29]));
        canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, 8, 8, antiAliasedStroke(palette[9], 1));
    }
};

} // namespace

// The background of a probe's row and the parent of the row's other widgets. refreshRow switches
// its highlight on while the probe is scanning and also uses its width to limit the badge text.
class FirstRunDialog::ProbeRowBg : public ui::Widget {
public:
    void setActive(bool active)
    {
        // An unchanged state asks for no repaint.
        if (active == m_active)
            return;
        m_active = active;
        update();
    }

protected:
    void paint(gfx::Canvas* canvas, const ui::Rect&) override
    {
        const Palette& palette = currentPalette();
        const float w = float(width());
        const float h = float(height());
        if (m_active)
            canvas->drawRect({ 0, 0, w, h }, gfx::Paint(palette[4]));
        // Drawn after the highlight, which would otherwise cover this separator on the row's last
        // pixel line.
        canvas->drawRect({ 0, h - 1, w, h }, gfx::Paint(palette[9]));
    }

private:
    bool m_active = false;
};

class FirstRunDialog::GreenCheckmark : public ui::Widget {
public:
    ui::Size preferredSize() const override { return { 20, 20 }; }
    ui::Size minimumSize() const override { return { 20, 20 }; }
    ui::Size maximumSize() const override { return { 20, 20 }; }

protected:
    void paint(gfx::Canvas* canvas, const ui::Rect&) override
    {
        const std::uint32_t success = currentPalette()[18];
        const float cx = width() / 2.0f;
        const float cy = height() / 2.0f;
        // Half a pixel less than the widget's half size: 20 x 20 gives a radius of 9.5 around (10,
        // 10).
        const float r = std::min(width(), height()) / 2.0f - 0.5f;
        canvas->drawCircle(cx, cy, r, antiAliasedPaint(withAlpha(success, 0x32)));
        canvas->drawCircle(cx, cy, r, antiAliasedStroke(success, 1.5f));
        // The tick scales with the circle. For a radius of 9.5, s is 3.99 and the stroke runs from
        // about (6.0, 10.2) down to (9.4, 12.8) and up to (14.0, 7.8).
        const float s = 0.42f * r;
        gfx::Path tick;
        tick.moveTo(cx - s, cy + 0.05f * s);
        tick.lineTo(cx - 0.15f * s, cy + 0.7f * s);
        tick.lineTo(cx + s, cy - 0.55f * s);
        gfx::Paint line = antiAliasedStroke(success, 1.8f);
        line.setStrokeCap(gfx::StrokeCap::Round);
        line.setStrokeJoin(gfx::StrokeJoin::Round);
        canvas->drawPath(tick, line);
    }
};

namespace {

/** The 24 x 24 slot holding the spinner and the check mark, one of them shown at a time. */
class IconSlot : public ui::Widget {
public:
    // Takes the check mark as a template parameter so that this helper need not name the dialog's
    // nested class. The slot owns both children; `spinner` and `checkmark` are out parameters that
    // receive plain pointers, valid as long as the slot lives.
    template<typename Checkmark>
    IconSlot(std::unique_ptr<Checkmark> checkmarkWidget, ui::Spinner*& spinner, Checkmark*& checkmark)
    {
        const Palette& palette = currentPalette();
        auto style = std::make_shared<ui::SpinnerStyle>(palette[15], withAlpha(palette[9], 0x3C), 2.0f, 0, ui::Font());
        spinner = addChild(std::make_unique<ui::Spinner>(std::string(), style));
        checkmark = addChild(std::move(checkmarkWidget));
        // Both start hidden, which is how a queued row looks; refreshRow shows one of them later.
        spinner->setVisible(false);
        checkmark->setVisible(false);
    }
    ui::Size preferredSize() const override { return { 24, 24 }; }
    ui::Size minimumSize() const override { return { 24, 24 }; }
    ui::Size maximumSize() const override { return { 24, 24 }; }
    void relayout() override
    {
        // Both children get the same 20 x 20 rectangle, 2 px in from each edge of the slot, so
        // switching from spinner to check mark moves nothing.
        for (const auto& child : children())
            child->setGeometry({ 2, 2, 22, 22 });
    }
};

} // namespace

// Shortens `text` by cutting bytes from its middle until `measure` says it fits in `maxWidth`.
// Text that is empty or fits comes back unchanged; if no shortened form fits, the result is the
// ellipsis alone, even when that is wider than `maxWidth`.
std::string elideMiddle(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& measure)
{
    if (text.empty() || measure(text) <= maxWidth)
        return text;
    // k is the number of bytes kept, tried from the longest down, so the first fit is the longest
    // one. The tail gets the odd byte: "abcdef" with k = 5 gives "ab…def", with k = 4 "ab…ef". The
    // early return for empty text keeps size() - 1 from wrapping, and stopping at 1 keeps k from
    // doing so.
    for (std::size_t k = text.size() - 1; k >= 1; --k) {
        const std::size_t head = k / 2;
        const std::string candidate = text.substr(0, head) + "…" + text.substr(text.size() - (k - head));
        if (measure(candidate) <= maxWidth)
            return candidate;
    }
    return "…";
}

FirstRunDialog::FirstRunDialog(ui::Window* parent, std::vector<std::unique_ptr<ProbeTask>> probes,
                               boost::asio::any_io_executor workerExecutor, boost::asio::any_io_executor uiExecutor,
                               std::filesystem::path assetsDir)
    : ui::Dialog(parent, ui::Dialog::centredOn(parent, { dialogWidth, dialogHeight }), "First-Run Setup", 0, makeDialogStyle())
    , m_assetsDir(std::move(assetsDir))
    , m_startTime(std::chrono::steady_clock::now())
    , m_workerExecutor(std::move(workerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
{
    setResizable(false);
    m_entries.reserve(probes.size());
    for (auto& probe : probes)
        m_entries.push_back(ProbeEntry { .task = std::move(probe) });
    // The entries must be complete by now, because the rows, the list's height and the progress
    // bar's range come from them. The widgets in turn must exist before startExecution, whose
    // first state change writes to them.
    buildLayout();
    startExecution();
}

FirstRunDialog::~FirstRunDialog()
{
    // Disconnected first, so that no further tick calls updateStatusPill on a dialog being torn
    // down.
    m_timerConnection.disconnect();
    m_alive.reset(); // a probe still running finishes on its worker; its result is dropped
    m_refreshTimer.stop();
}

// Stacks header, divider, body, progress bar and footer. The fixed parts take 130 + 1 + 4 + 56 =
// 191 px of the height, and the body with the probe list takes what is left.
void FirstRunDialog::buildLayout()
{
    const Palette& palette = currentPalette();
    auto layout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 0);
    layout->addWidget(buildHeader(), fixedBasisItem(130));
    layout->addWidget(std::make_unique<Divider>(), fixedBasisItem(1));

    auto body = std::make_unique<ui::Widget>();
    auto bodyLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 0);
    bodyLayout->setPadding(16, 20, 12, 20);
    auto captionRow = std::make_unique<ui::Widget>();
    auto captionLayout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 8);
    const ui::Font strong = uiFont(700, 11);
    captionLayout->addWidget(makeLabel("DETECTION PROBES", makeStrongCaptionStyle(), strong), fixedItem());
    const ui::Font small = uiFont(400, 11);
    m_progressLabel = captionLayout->addWidget(caption("00 of 00 complete", palette[13], small), fixedItem());
    captionLayout->addWidget(std::make_unique<ui::Widget>(), spacerItem());
    captionLayout->addWidget(makeLabel("read-only · no shell side effects", makeMonoCaptionStyle(), monospaceFont(11)), fixedItem());
    captionRow->setLayout(std::move(captionLayout));
    bodyLayout->addWidget(std::move(captionRow), fixedBasisItem(18));
    bodyLayout->addWidget(std::make_unique<ui::Widget>(), fixedBasisItem(10));
    bodyLayout->addWidget(buildProbeList(), fillStretchItem());
    body->setLayout(std::move(bodyLayout));
    layout->addWidget(std::move(body), spacerItem());

    auto bar = std::make_unique<ui::ProgressIndicator>(std::make_shared<ui::ProgressIndicatorStyle>(palette[4], palette[15], 0, 0.0f, 0.0f));
    // The range is the number of probes, so updateProgress passes the plain count of finished ones
    // and no fraction.
    bar->setRange(0, double(m_entries.size()));
    m_progressBar = layout->addWidget(std::move(bar), fixedBasisItem(4));
    layout->addWidget(buildFooter(), fixedBasisItem(56));
    setLayout(std::move(layout));

    // Replaces the placeholder texts with real counts. This has to come last, as the two calls use
    // the labels, the bar and the Continue row made by the builders above.
    updateProgress();
    updateStatusPill();
}

std::unique_ptr<ui::Widget> FirstRunDialog::buildHeader()
{
    const Palette& palette = currentPalette();
    auto header = std::make_unique<HeaderPanel>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 16);
    layout->setPadding(16, 20, 16, 20);
    ui::Image logo;
    if (!m_assetsDir.empty())
        logo = ui::Image::fromSvgFile((m_assetsDir / "vantor-logo.svg").string());
    layout->addWidget(std::make_unique<LogoSquare>(std::move(logo)), { .grow = 0, .shrink = 0, .alignSelf = ui::AlignSelf::Start });

    auto text = std::make_unique<ui::Widget>();
    auto textLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Start, 4);
    auto firstRow = std::make_unique<ui::Widget>();
    auto firstLayout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 8);
    firstLayout->addWidget(caption("FIRST-RUN SETUP · SCANNING", palette[13], uiFont(400, 10.5f)), fixedItem());
    firstLayout->addWidget(std::make_unique<ui::Widget>(), spacerItem());
    auto pillStyle = makeStatusPillStyle();
    auto pill = std::make_unique<ui::Badge>("• scanning · 00.0s", badgeVariantOwnColours, false, pillStyle);
    // The size is measured once and updateStatusPill leaves it alone, so the pill does not shift
    // as the time changes. The sample has the longer of the two wordings and two digits of
    // seconds, enough for up to 99.9 s.
    pill->setPreferredSize(pillStyle->sizeFor("• scanning · 00.0s", false));
    m_statusPill = firstLayout->addWidget(std::move(pill), fixedItem());
    firstRow->setLayout(std::move(firstLayout));
    // As high as the pill: a plain row has no height of its own.
    const int firstRowHeight = m_statusPill->preferredSize().height;
    textLayout->addWidget(std::move(firstRow), { .grow = 0, .shrink = 0, .basis = firstRowHeight, .alignSelf = ui::AlignSelf::Stretch });
    textLayout->addWidget(caption("Inspecting your environment…", palette[11], uiFont(700, 22)), fixedItem());
    const ui::Font lineFont = uiFont(400, 12.5f);
    textLayout->addWidget(caption("Vantor is reading local git tooling and credentials —", palette[12], lineFont), fixedItem());
    textLayout->addWidget(caption("nothing leaves your machine.", palette[12], lineFont), fixedItem());
    text->setLayout(std::move(textLayout));
    layout->addWidget(std::move(text), spacerItem());
    header->setLayout(std::move(layout));
    return header;
}

std::unique_ptr<ui::Widget> FirstRunDialog::buildProbeList()
{
    auto border = std::make_unique<ProbeListBorder>();
    auto layout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 0);
    layout->setPadding(1, 1, 1, 1);
    auto scroll = std::make_unique<ui::ScrollView>();
    // The content gets its full height up front, one rowHeight per probe: eight probes make 8 * 56
    // = 448 px. The rows below use the same constant as their basis, so the two must change
    // together.
    auto content = std::make_unique<ui::Widget>(ui::Rect { 0, 0, 516, rowHeight * int(m_entries.size()) });
    auto contentLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 0);
    for (ProbeEntry& entry : m_entries)
        contentLayout->addWidget(buildProbeRow(entry), { .grow = 0, .shrink = 0, .basis = rowHeight, .alignSelf = ui::AlignSelf::Stretch });
    content->setLayout(std::move(contentLayout));
    scroll->setContent(std::move(content));
    layout->addWidget(std::move(scroll), spacerItem());
    border->setLayout(std::move(layout));
    return border;
}

// Builds one row and stores in `entry` the plain pointers that refreshRow needs: background,
// spinner, check mark and badge. The widget tree owns them, so a row must not be removed while its
// entry is in use. entry.task must not be null.
std::unique_ptr<ui::Widget> FirstRunDialog::buildProbeRow(ProbeEntry& entry)
{
    const Palette& palette = currentPalette();
    auto row = std::make_unique<ProbeRowBg>();
    entry.rowBackground = row.get();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 10);
    layout->setPadding(0, 16, 0, 14);
    layout->addWidget(std::make_unique<IconSlot>(std::make_unique<GreenCheckmark>(), entry.spinner, entry.checkmark), fixedItem());

    auto text = std::make_unique<ui::Widget>();
    auto textLayout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Start, 3, ui::JustifyContent::Center);
    textLayout->addWidget(caption(entry.task->title, palette[11], uiFont(700, 13.5f)), fixedItem());
    textLayout->addWidget(caption(entry.task->command, palette[13], monospaceFont(11)), fixedItem());
    text->setLayout(std::move(textLayout));
    layout->addWidget(std::move(text), { .grow = 1, .shrink = 1, .alignSelf = ui::AlignSelf::Stretch });

    auto style = makeQueuedBadgeStyle();
    auto badge = std::make_unique<ui::Badge>("queued", badgeVariantOwnColours, false, style);
    // Changing a badge's text or style does not set this size, so wherever either changes the size
    // is measured again, as in refreshRow.
    badge->setPreferredSize(style->sizeFor("queued", false));
    entry.statusBadge = layout->addWidget(std::move(badge), fixedItem());
    row->setLayout(std::move(layout));
    return row;
}

std::unique_ptr<ui::Widget> FirstRunDialog::buildFooter()
{
    const Palette& palette = currentPalette();
    auto footer = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 8);
    layout->setPadding(0, 16, 0, 16);
    m_countersLabel = layout->addWidget(caption("0 done · 0 running · 0 queued", palette[13], uiFont(400, 11.5f)), fixedItem());
    layout->addWidget(std::make_unique<ui::Widget>(), spacerItem());

    const ui::Font buttonFont = uiFont(700, 12);
    // Makes a button of fixed size inside a holder widget and returns the holder, which is what
    // the footer lays out and what is hidden for Continue. The button itself comes back through
    // `made`, for the dialog's default and cancel roles, and its click handler is kept in
    // `connection`.
    const auto container = [&](std::string text, std::shared_ptr<ui::PushButtonStyle> style, std::function<void()> onClick,
                               ui::ScopedConnection& connection, ui::PushButton*& made) {
        auto button = std::make_unique<ui::PushButton>(text, std::move(style));
        made = button.get();
        const ui::Size size { button->widthForLabel(), measureTextSize(text, buttonFont).height + 16 };
        auto holder = std::make_unique<ui::Widget>();
        auto holderLayout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 4);
        button->setPreferredSize(size);
        connection = button->clicked.connect([onClick = std::move(onClick)](ui::ButtonClickEvent&) { onClick(); });
        holderLayout->addWidget(std::move(button), fixedBasisItem(size.width));
        holder->setLayout(std::move(holderLayout));
        holder->setPreferredSize(size);
        return holder;
    };
    auto cancelStyle = std::make_shared<ui::PushButtonStyle>(palette[3], palette[12], palette[9], 1.0f, 6.0f, buttonFont, 12, 20, 8);
    cancelStyle->hoverBackground = palette[6];
    cancelStyle->pressedBackground = palette[7];
    ui::PushButton* cancelButton = nullptr;
    layout->addWidget(container("Cancel", cancelStyle, [this] { cancel(); }, m_cancelConnection, cancelButton), fixedItem());
    setCancelButton(cancelButton);
    const std::uint32_t accent = palette[15];
    auto continueStyle = std::make_shared<ui::PushButtonStyle>(accent, labelColorOnFill(accent), 0, 0.0f, 6.0f, buttonFont, 12, 20, 8);
    // Takes one colour channel to 22/25, or 88 per cent, and puts it back in its place: 200
    // becomes 200 * 22 / 25 = 176. Multiplying before dividing keeps the integer arithmetic from
    // rounding to zero. Alpha is not carried over, so the next line sets it to opaque.
    const auto darker = [&](int shift) { return (((accent >> shift) & 0xFF) * 22 / 25) << shift; };
    continueStyle->hoverBackground = 0xFF000000 | darker(16) | darker(8) | darker(0);
    ui::PushButton* continueButton = nullptr;
    m_continueRow = layout->addWidget(container("Continue", continueStyle, [this] { proceed(); }, m_continueConnection, continueButton), fixedItem());
    setDefaultButton(continueButton); // Return continues once Continue shows, and does nothing before
    footer->setLayout(std::move(layout));
    m_continueRow->setVisible(false); // only now: the layout's widgets are shown when they join the footer
    return footer;
}

void FirstRunDialog::cancel()
{
    // The dialog is rejected before the signal goes out, so listeners run after the dialog has its
    // outcome; proceed() keeps the same order with accept().
    reject();
    cancelled.emit();
}

void FirstRunDialog::proceed()
{
    accept();
    continued.emit();
}

void FirstRunDialog::startExecution()
{
    if (m_entries.empty())
        return;
    // Starts the clock again, so the time spent building the widgets is not counted as scanning.
    m_startTime = std::chrono::steady_clock::now();
    m_elapsedSeconds = 0;
    m_timerConnection = m_refreshTimer.onExpired().connect([this] {
        // Reads the clock afresh instead of adding 0.1 s per tick, so late or skipped ticks cause
        // no drift. The steady clock also ignores changes to the system time.
        m_elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startTime).count();
        updateStatusPill();
    });
    m_refreshTimer.setExpirationInterval(std::chrono::milliseconds(100));
    runProbe(0);
}

// Starts the probe at `index` and returns without waiting for it; onProbeFinished calls this again
// with the next index. With three probes the calls are 0, 1, 2 and then 3, which is past the end
// and closes the scan.
void FirstRunDialog::runProbe(std::size_t index)
{
    if (index >= m_entries.size()) {
        // The pill keeps the time the whole scan took, not that of the last tick.
        m_elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startTime).count();
        updateStatusPill();
        m_refreshTimer.stop();
        m_timerConnection.disconnect();
        return;
    }
    setProbeState(index, ProbeState::scanning, "");
    // The probe's task holds what it reads, so it may outlive the dialog and its probe.
    boost::asio::co_spawn(m_workerExecutor, m_entries[index].task->exec(),
                          boost::asio::bind_executor(m_uiExecutor, ifAlive(m_alive, [this, index](std::exception_ptr error, ProbeTask::Result result) {
                                                         onProbeFinished(index, error, std::move(result));
                                                     })));
}

// Records the outcome of one probe and moves on. A failure is logged, leaves an empty result and
// counts as done, so one broken probe neither stops the scan nor keeps Continue hidden.
void FirstRunDialog::onProbeFinished(std::size_t index, std::exception_ptr error, ProbeTask::Result result)
{
    if (error) {
        // An exception_ptr cannot be read directly; rethrowing it is the way to reach its message.
        // The second handler takes exceptions not derived from std::exception.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            glimra::logWarning() << "FirstRunDialog: probe " << index << " failed: " << e.what();
        } catch (...) {
            glimra::logWarning() << "FirstRunDialog: probe " << index << " failed: unknown exception";
        }
        m_entries[index].result = {};
        setProbeState(index, ProbeState::done, "error");
    } else {
        // Copied before the result is moved into the entry on the next line, after which `result`
        // should no longer be read.
        std::string summary = result.summary;
        m_entries[index].result = std::move(result);
        setProbeState(index, ProbeState::done, std::move(summary));
    }
    runProbe(index + 1);
}

// The one place where an entry's state changes after construction. An empty `statusText` keeps the
// earlier text, and an index out of range is ignored.
void FirstRunDialog::setProbeState(std::size_t index, ProbeState state, std::string statusText)
{
    if (index >= m_entries.size())
        return;
    // Set before the three refreshes below, since they derive what they show from the entries'
    // states.
    m_entries[index].state = state;
    if (!statusText.empty())
        m_entries[index].statusText = std::move(statusText);
    refreshRow(index);
    updateProgress();
    updateStatusPill();
}

// Brings a row's widgets in line with its entry. It knows two looks, scanning and done; the queued
// look comes from buildProbeRow, and setProbeState is called with the other two states only.
void FirstRunDialog::refreshRow(std::size_t index)
{
    ProbeEntry& entry = m_entries[index];
    const bool scanning = entry.state == ProbeState::scanning;
    entry.rowBackground->setActive(scanning);
    entry.spinner->setVisible(scanning);
    entry.checkmark->setVisible(entry.state == ProbeState::done);
    auto style = scanning ? makeScanningBadgeStyle() : makeDoneBadgeStyle();
    std::string text = scanning ? std::string("scanning…") : entry.statusText;
    // Limits the badge to half the row, for example 258 px of 516, so that a long summary leaves
    // room for title and command. A row that has not been laid out has no width yet, and its text
    // stays whole.
    if (const int rowWidth = entry.rowBackground->width(); rowWidth > 0)
        text = elideMiddle(text, rowWidth / 2, [&style](const std::string& candidate) { return style->sizeFor(candidate, false).width; });
    entry.statusBadge->setStyle(style);
    entry.statusBadge->setText(text);
    entry.statusBadge->setPreferredSize(style->sizeFor(text, false));
    // Needed after the new preferred size, so that the badge is placed at its new width.
    entry.rowBackground->relayout();
    entry.rowBackground->update();
}

std::size_t FirstRunDialog::countIn(ProbeState state) const
{
    std::size_t count = 0;
    for (const ProbeEntry& entry : m_entries)
        count += entry.state == state ? 1 : 0;
    return count;
}

void FirstRunDialog::updateProgress()
{
    const std::size_t done = countIn(ProbeState::done);
    m_progressLabel->setText(fmt::format("{} of {} complete", done, m_entries.size()));
    m_progressBar->setValue(double(done));
    // Shown once the last probe is done and not hidden again, as no step takes a finished probe
    // back to an earlier state.
    if (!m_entries.empty() && done == m_entries.size())
        m_continueRow->setVisible(true);
    m_countersLabel->setText(
        fmt::format("{} done · {} running · {} queued", done, countIn(ProbeState::scanning), countIn(ProbeState::queued)));
    // The text changes length with the counts, so the label is measured again; the font must match
    // the one given to it in buildFooter. The footer is then laid out anew, which also makes room
    // for a Continue row that has just appeared.
    m_countersLabel->setPreferredSize(measureTextSize(m_countersLabel->text(), uiFont(400, 11.5f)));
    if (auto* footer = m_countersLabel->parent()) {
        footer->relayout();
        footer->update();
    }
}

void FirstRunDialog::updateStatusPill()
{
    const bool scanning = countIn(ProbeState::done) != m_entries.size();
    // One decimal matches the 100 ms tick: 12.34 s while scanning reads "• scanning · 12.3s".
    m_statusPill->setText(fmt::format("{}{:.1f}s", scanning ? "• scanning · " : "• done · ", m_elapsedSeconds));
}

// Returns copies in the order of the probes and leaves the entries as they are, so it can be
// called more than once. A probe that failed or has not finished contributes an empty result,
// which keeps positions aligned with the probes passed in.
std::vector<ProbeTask::Result> FirstRunDialog::takeResults() const
{
    std::vector<ProbeTask::Result> results;
    results.reserve(m_entries.size());
    for (const ProbeEntry& entry : m_entries)
        results.push_back(entry.result);
    return results;
}

// Gives the text as shown, which may be shortened in the middle; an index out of range throws
// std::out_of_range.
std::string FirstRunDialog::probeBadgeText(std::size_t index) const { return m_entries.at(index).statusBadge->text(); }

bool FirstRunDialog::isContinueShown() const { return m_continueRow && m_continueRow->isVisible(); }

std::string FirstRunDialog::statusPillText() const { return m_statusPill->text(); }

std::string FirstRunDialog::countersText() const { return m_countersLabel->text(); }

} // namespace vantor::desktop
