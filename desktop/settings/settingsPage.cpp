/*
 * Stacks the three settings sections in one scrolled column and replaces that column as a whole
 * whenever something changes. Sections report changes through callbacks that post a rebuild to the
 * UI executor, while showing the page rebuilds directly. Each build also records where the
 * sections start, and scrollToSection relies on those offsets.
 */
#include "desktop/settings/settingsPage.h"

#include "common/ifAlive.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/scrollView.h"

#include <boost/asio/post.hpp>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr int padTop = 28;
constexpr int padSide = 36;
constexpr int sectionGap = 28;

} // namespace

// The sections copy uiExecutor before m_uiExecutor moves from it. Members are initialised in the
// order the class declares them, so m_uiExecutor must stay declared after the sections. Callbacks
// and hosts are set before the first build, which already runs section code.
SettingsPage::SettingsPage(vantor::SettingsStore* store, boost::asio::any_io_executor workerExecutor,
    boost::asio::any_io_executor uiExecutor, const std::filesystem::path& assetsDir, const CommandRegistry* registry,
    KeyMapManager* keyMap)
    : m_gitEnvSection(store, workerExecutor, uiExecutor, assetsDir)
    , m_appearanceSection(store, uiExecutor, assetsDir)
    , m_keyBindingsSection(registry, keyMap, uiExecutor)
    , m_uiExecutor(std::move(uiExecutor))
{
    m_gitEnvSection.setOnChanged([this] { scheduleRebuild(); });
    m_gitEnvSection.host = this;
    m_appearanceSection.setOnChanged([this] { scheduleRebuild(); });
    m_appearanceSection.host = this;
    m_keyBindingsSection.setOnChanged([this] { scheduleRebuild(); });
    m_keyBindingsSection.host = this;
    // Escape leaves the settings as it leaves the other form pages.
    m_backConnection = backRequested.connect([this] { closeRequested.emit(); });
    rebuildContent();
}

// Drops the flag before the members are destroyed, since a rebuild may still be queued with it.
SettingsPage::~SettingsPage() { m_alive.reset(); }

void SettingsPage::setOnAppearanceChanged(std::function<void()> callback)
{
    m_appearanceSection.setOnAppearanceChanged(std::move(callback));
}

// The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison refuses
// both ends.
void SettingsPage::scrollToSection(int index)
{
    if (static_cast<unsigned>(index) >= m_sectionOffsets.size() || !scrollView())
        return;
    scrollView()->setScrollY(m_sectionOffsets[std::size_t(index)]);
}

void SettingsPage::visibilityChangedEvent(VisibilityChangedEvent& event)
{
    Page::visibilityChangedEvent(event);
    if (event.isVisible())
        rebuildContent();
    else
        m_keyBindingsSection.endRecording(); // the next key belongs to the page now shown
}

// Requests are not merged: three changes in a row post three rebuilds.
void SettingsPage::scheduleRebuild()
{
    boost::asio::post(m_uiExecutor, vantor::ifAlive(m_alive, [this] { rebuildContent(); }));
}

void SettingsPage::rebuildContent()
{
    auto content = buildContent();
    const int height = content->geometry().height();
    setContent(std::move(content), height);
}

std::unique_ptr<Widget> SettingsPage::buildContent()
{
    const Palette palette = currentPalette();
    auto column = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    layout->setPadding(padTop, padSide, padTop, padSide);
    // Total is the full height and counts both paddings from the start; y is where the next item
    // begins and counts only the top one. Both lambdas must advance the two together.
    int total = 2 * padTop;
    int y = padTop;
    auto addItem = [&](std::unique_ptr<Widget> widget, int height) {
        layout->addWidget(std::move(widget),
            { .grow = 0, .shrink = 0, .basis = height, .alignSelf = AlignSelf::Stretch });
        total += height;
        y += height;
    };
    auto addSpacing = [&](int height) {
        layout->addWidget(std::make_unique<Widget>(), fixedBasisItem(height));
        total += height;
        y += height;
    };

    // Zero rather than y, so that going to the first section shows the breadcrumb too.
    m_sectionOffsets[0] = 0;
    addItem(makeBreadcrumb(breadcrumbRoot(), "Settings", [this] { closeRequested.emit(); }), breadcrumbHeight());
    addSpacing(8);
    m_gitEnvSection.build(addItem, addSpacing, palette);
    addSpacing(sectionGap);
    // Noted after the gap, so the section's first widget and not the empty space lands at the top.
    m_sectionOffsets[1] = y;
    m_appearanceSection.build(addItem, addSpacing, palette);
    addSpacing(sectionGap);
    m_sectionOffsets[2] = y;
    m_keyBindingsSection.build(addItem, addSpacing, palette);
    column->setLayout(std::move(layout));
    column->setPreferredSize({ columnWidth, total });

    auto content = std::make_unique<Widget>();
    auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Stretch, 0);
    row->addWidget(std::move(column),
        { .grow = 0, .shrink = 1, .basis = columnWidth, .alignSelf = AlignSelf::Stretch });
    row->addWidget(std::make_unique<Widget>(), spacerItem());
    content->setLayout(std::move(row));
    content->setPreferredSize({ columnWidth, total });
    // The geometry is needed besides the preferred size: rebuildContent takes the scroll height
    // from it.
    content->setGeometry({ 0, 0, columnWidth, total });
    return content;
}

} // namespace vantor::desktop
