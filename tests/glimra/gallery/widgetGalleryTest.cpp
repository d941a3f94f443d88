// A gallery of every widget in the light and the dark theme, with text in
// Latin, Cyrillic, CJK and emoji at 11, 13 and 16 px, written as PNG files
// into "pictures" in the build folder for people to look at. It runs on the
// machine's own fonts, as the client does, so the fallback faces show.

#include "glimra/gfx/bitmap.h"
#include "glimra/ui/application.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/card.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/colorMode.h"
#include "glimra/ui/comboBox.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/kbdGroup.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/progressIndicator.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/select.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/spinner.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/toggleSwitchStyle.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/virtualTableView.h"
#include "glimra/ui/window.h"
#include "tests/glimra/gfx/privateFonts.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace glimra;
using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;
using vantor::test::assetPath;

namespace {

// Each string names its script in Latin letters first, so the last three lines have to change face
// partway through. A hex escape takes in as many hex digits as follow it, which is why the byte
// groups end at a blank.
const char* const samples[] = {
    "Latin: Commit history, Größe, façade, 0123456789",
    "Кириллица: История коммитов, ветка «main»",
    "CJK: 提交历史 コミット履歴 커밋 기록",
    "Emoji: \xF0\x9F\x9A\x80 \xE2\x9C\x85 \xF0\x9F\x98\x80 \xF0\x9F\x90\x9B merged",
};

// Paints its own single cell instead of holding child widgets. The table tells it which row it
// stands for through CommitRows::bindRow, and paint() looks everything else up when it runs.
class CommitRow : public Widget {
public:
    // Zero until bindRow sets it. It picks the subject, so a row widget can be bound to another
    // row without being rebuilt.
    std::size_t row = 0;

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        // Four subjects serve six rows: row 4 wraps to the first subject and row 5 to the second,
        // since paint() takes the row modulo 4.
        const char* subjects[] = { "Fix the loader", "Исправить загрузку", "修复加载器", "Ship it \xF0\x9F\x9A\x80" };
        auto style = glimra::ui::Application::instance()->theme()->tableStyle();
        // The style is fetched on each paint, so the cell follows the theme in force. The baseline
        // is centred over the row's full height, whatever height the table gives it.
        drawText(canvas, subjects[row % 4], style->cellFont, 16, centredBaseline(fontMetrics(style->cellFont), 0, float(height())),
            style->cellText);
    }
};

// Feeds the table in three steps: how many rows there are, a blank widget to show one, and the
// binding of that widget to a row index.
class CommitRows : public VirtualTableView::IDataSource {
public:
    std::size_t rowCount() override { return 6; }
    std::unique_ptr<Widget> createRowWidget() override { return std::make_unique<CommitRow>(); }
    // The unchecked cast holds because createRowWidget makes nothing but CommitRow. Another kind
    // of row widget would need its own binding here.
    void bindRow(Widget& widget, std::size_t row) override { static_cast<CommitRow&>(widget).row = row; }
};

/** Builds every widget into the window; returns the one that shows the focus. */
Widget* buildGallery(Window& window, CommitRows& rows)
{
    // The colour is read once, here, and copied into the label styles and the switch style. The
    // colour mode must therefore be set before the gallery is built.
    gfx::Color textColor = glimra::ui::Application::instance()->theme()->labelStyle()->color;
    int y = 16;
    // Line heights are cut to whole pixels: 11 gives 17, 13 gives 20 and 16 gives 25. With four
    // samples per size and a gap of 8 after each block, y runs 16, 92, 180, 288, which ends just
    // above the buttons at 300. A further size or sample would run into them.
    for (float size : { 11.0f, 13.0f, 16.0f }) {
        for (const char* sample : samples) {
            window.addChild(std::make_unique<Label>(Rect { 16, y, 520, y + int(size * 1.6f) }, sample,
                makeLabelStyle(textColor, Font("", 400, 0, size))));
            y += int(size * 1.6f);
        }
        y += 8;
    }

    // Buttons and check boxes in every state; the Commit button holds the focus.
    window.addChild(std::make_unique<PushButton>(Rect { 16, 300, 116, 330 }, "Cancel"));
    window.addChild(std::make_unique<PushButton>(Rect { 126, 300, 226, 330 }, "Hovered")); // the pointer rests on it
    auto* disabled = window.addChild(std::make_unique<PushButton>(Rect { 236, 300, 336, 330 }, "Disabled"));
    disabled->setEnabled(false);
    // Kept so that it can be returned: the caller gives it the focus once the window is visible.
    auto* focused = window.addChild(std::make_unique<PushButton>(Rect { 346, 300, 446, 330 }, "Commit"));
    window.addChild(std::make_unique<CheckBox>(Rect { 16, 342, 136, 366 }, "Amend"));
    auto* checked = window.addChild(std::make_unique<CheckBox>(Rect { 146, 342, 266, 366 }, "Sign off"));
    checked->setChecked(true);
    auto* disabledBox = window.addChild(std::make_unique<CheckBox>(Rect { 276, 342, 396, 366 }, "Disabled"));
    disabledBox->setEnabled(false);
    // Giving a CheckBox this style in place of its default one turns it into a switch, so the
    // switch needs no widget class of its own.
    auto toggle = std::make_shared<ToggleSwitchStyle>(0xff9ca3af, 0xff0078d7, 0xffffffff, textColor, 36, 20, 2, 8,
        Font());
    auto* on = window.addChild(std::make_unique<CheckBox>(Rect { 406, 342, 526, 366 }, "Switch", toggle));
    on->setChecked(true);

    window.addChild(std::make_unique<TextField>(Rect { 16, 378, 266, 406 }, "feature/глиф-表示 \xE2\x9C\x85"));
    auto* select = window.addChild(std::make_unique<Select>(Rect { 276, 376, 526, 412 }, "Pick a remote"));
    select->addItem("origin");
    auto* combo = window.addChild(std::make_unique<ComboBox>(Rect { 16, 420, 266, 456 }, "Branch"));
    combo->addItem("main");

    // Display widgets.
    for (int variant = 0; variant <= 4; ++variant)
        window.addChild(std::make_unique<Badge>(Rect { 16 + variant * 74, 470, 84 + variant * 74, 490 },
            variant == 4 ? "custom" : "v" + std::to_string(variant) + " main", variant));
    // The five badges above are 68 wide at a step of 74, so the last ends at 380 and this one
    // starts after the same gap of 6.
    window.addChild(std::make_unique<Badge>(Rect { 386, 470, 486, 490 }, "origin/main", 3, true));
    auto* keys = window.addChild(std::make_unique<KbdGroup>(std::vector<std::string> { "Ctrl", "Shift", "P" }));
    // The group is built without a rectangle and asked for its preferred size, since its width
    // depends on the key names.
    keys->setGeometry(Rect::fromXYWH(16, 502, keys->preferredSize().width, keys->preferredSize().height));
    auto* progress = window.addChild(std::make_unique<ProgressIndicator>(Rect { 200, 506, 526, 516 }));
    progress->setValue(62);
    window.addChild(std::make_unique<Spinner>(Rect { 16, 530, 64, 578 }));
    window.addChild(std::make_unique<Spinner>(Rect { 80, 530, 260, 630 }, "Loading history"));

    // Lists and panels.
    auto* tree = window.addChild(std::make_unique<TreeView>(Rect { 560, 16, 800, 196 }));
    auto* local = tree->addItem("Branches");
    local->addChild("main");
    local->addChild("feature/текст");
    local->addChild("修复/字形");
    tree->addItem("Tags \xF0\x9F\x8F\xB7");
    auto* table = window.addChild(std::make_unique<VirtualTableView>(&rows,
        std::vector<VirtualTableView::Column> { { "Subject", 300 }, { "Author", 120 } }));
    // The two columns take 300 + 120 = 420 of the 440 pixels between the left and right edges.
    table->setGeometry({ 560, 210, 1000, 420 });
    table->reloadData();
    table->setSelectedRow(1);
    auto* sidebar = window.addChild(std::make_unique<Sidebar>(820, 16, 220, 180));
    // The returned value identifies the section in the calls that add and select its items.
    std::size_t branches = sidebar->addSection("Branches");
    sidebar->addSectionItem(branches, "main");
    sidebar->addSectionItem(branches, "ветка");
    sidebar->selectSectionItem(branches, 0);
    auto* card = window.addChild(std::make_unique<Card>(Rect { 560, 440, 1040, 620 }));
    card->setTitle("Push to origin 🚀");
    card->setDescription("3 commits ahead, 1 behind: Продолжить? 続行しますか?");
    return focused;
}

// Has no state of its own; it only carries the ColorMode that GetParam() returns.
class WidgetGallery : public ::testing::TestWithParam<ColorMode> {
};

} // namespace

// The order matters: the application comes first because the theme is reached through it, then the
// colour mode, the widgets, the visible window, the focus and the pointer, and last the picture.
TEST_P(WidgetGallery, WritesAPictureOfEveryWidget)
{
    OffscreenApplication app;
    app.fonts().loadTypeface(assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
    app.fonts().loadTypeface(assetPath("JetBrainsMono-Regular.ttf"), "JetBrainsMono", {}, 0);
    app.setColorMode(GetParam());
    // Leaves a margin around the layout, whose widgets reach x 1040 at the right and y 630 at the
    // bottom. Widgets placed further out need a larger window.
    Window window(Rect { 0, 0, 1060, 660 }, "gallery");
    CommitRows rows;
    Widget* focused = buildGallery(window, rows);
    window.setVisible(true);
    focused->setFocus(true);
    // The centre of the "Hovered" button: (126 + 226) / 2 = 176 and (300 + 330) / 2 = 315. If that
    // button moves, this point must move with it.
    OffscreenApplication::windowOf(window).moveMouse({ 176, 315 });
    // Lets the focus and pointer changes take effect before the picture is taken.
    app.offscreen().processPending();
    gfx::Bitmap picture = OffscreenApplication::windowOf(window).picture();
    ASSERT_FALSE(picture.isEmpty());

    // Relative to the working directory. A directory that is already there is no error, so both
    // themes can run this.
    std::filesystem::create_directories("pictures");
    std::string name = std::string("pictures/gallery-") + (GetParam() == ColorMode::Light ? "light" : "dark") + ".png";
    ASSERT_TRUE(picture.writePng(name)) << name;
    std::cout << "gallery: " << std::filesystem::absolute(name).string() << '\n';
}

// The lambda's result ends each test's name, so it must be unique and made of letters and digits.
// It and the file name treat whatever is not Light as dark, so a third mode needs a name in both
// places.
INSTANTIATE_TEST_SUITE_P(Themes, WidgetGallery, ::testing::Values(ColorMode::Light, ColorMode::Dark),
    [](const auto& info) { return info.param == ColorMode::Light ? "Light" : "Dark"; });
