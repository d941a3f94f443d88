// Random input on a window that holds one of every widget, whose slots now and
// then destroy, clear, hide (and show again), reparent or close what sent
// them, as pages do when they rebuild their content from inside a signal. For each seed: a few
// thousand events (mouse, wheel, keys, text that is not UTF-8, drags, resizes
// down to 0 × 0, theme switches, toasts), then every mouse button goes up and
// the window must hold no pressed button, no drag going on, no hover look on
// a hidden button, and focus only a live widget. The
// sanitizers catch the rest. New widgets join buildPage as they land.

#include "tests/glimra/gfx/privateFonts.h"

#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/button.h"
#include "glimra/ui/card.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/comboBox.h"
#include "glimra/ui/kbd.h"
#include "glimra/ui/label.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuBar.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/offscreen/offscreenPlatform.h"
#include "glimra/ui/offscreen/offscreenWindow.h"
#include "glimra/ui/popup.h"
#include "glimra/ui/progressIndicator.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/select.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/spinner.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/toaster.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/virtualTableView.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <typeinfo>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;

namespace {

// Sent in blocks of 500 with a check after each, so a seed gets 3000 / 500 = 6 checks.
constexpr int eventsPerSeed = 3000;

// bindRow casts without a check, so createRowWidget must go on returning a Label.
class Rows : public VirtualTableView::IDataSource {
public:
    std::size_t rowCount() override { return 200; }
    std::unique_ptr<Widget> createRowWidget() override { return std::make_unique<Label>(Rect {}, "row"); }
    void bindRow(Widget& widget, std::size_t row) override { static_cast<Label&>(widget).setText(std::to_string(row)); }
};

class RandomInput : public ::testing::TestWithParam<unsigned> {
protected:
    // The generator is a member, seeded before this body runs, so a slot that fires while the
    // first page is being built already has it to draw from.
    RandomInput()
        : random(GetParam())
    {
        app.fonts().loadTypeface(vantor::test::assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
        openWindow();
    }

    // [SECTION] The window

    void openWindow()
    {
        window = std::make_unique<Window>(Rect { 0, 0, 800, 600 }, "random");
        window->setVisible(true);
        auto bar = std::make_unique<MenuBar>();
        Menu* file = bar->addMenu(std::make_unique<Menu>("&File"));
        // Passes no sender, so havoc skips everything that acts on a widget. What is left is a
        // rebuild or a close, 1 in 24 each.
        file->addAction("Rebuild", [this] { havoc(nullptr); }, { Key::Character, KeyModifier::Control, "r" });
        file->addAction("Close", [this] { window->close(); });
        window->setMenuBar(std::move(bar));
        buildPage();
    }

    /** One of every widget, in a page below the menu bar. */
    void buildPage()
    {
        // Children are placed relative to the page: a button at y 10 sits at y 38 in the window,
        // below the menu bar.
        Widget* page = window->addChild(std::make_unique<Widget>(Rect { 0, 28, 800, 600 }));

        auto* button = page->addChild(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "OK"));
        // The slot holds a bare pointer to its own sender. That holds up because the connection
        // sits in the sender's signal: the slot can run only while that signal does.
        button->clicked.connect([this, button](ButtonClickEvent&) { havoc(button); });
        // Acts on the press itself, as a toggle or a drop-down opener does.
        button->mousePressed.connect([this, button](MouseButtonPressEvent&) { havoc(button); });
        // The card further down accepts drops, so a drag from here can reach its dragEntered and
        // dropped slots, and havoc may then destroy the card while the drag's loop still runs.
        auto* source = page->addChild(std::make_unique<PushButton>(Rect { 10, 50, 110, 80 }, "Drag me"));
        source->setDragEnabled(true);
        source->dragStarted.connect([](DragStartEvent& event) { event.data().setText("branch:main"); });
        auto* early = page->addChild(std::make_unique<PushButton>(Rect { 120, 50, 250, 80 }, "On press"));
        early->mousePressed.connect([this, early](MouseButtonPressEvent&) { havoc(early); });
        auto* box = page->addChild(std::make_unique<CheckBox>(Rect { 120, 10, 250, 40 }, "Amend"));
        box->clicked.connect([this, box](ButtonClickEvent&) { havoc(box); });
        box->mousePressed.connect([this, box](MouseButtonPressEvent&) { havoc(box); });

        auto* field = page->addChild(std::make_unique<TextField>(Rect { 260, 10, 460, 40 }, "git fetch origin"));
        field->textChanged.connect([this, field](TextChangedEvent&) { havoc(field); });
        auto* select = page->addChild(std::make_unique<Select>(Rect { 470, 10, 620, 40 }, "Pick"));
        for (const char* item : { "one", "two", "three" })
            select->addItem(item);
        // Connected after the items are added, as with the other filled widgets here. Otherwise a
        // signal sent while filling could make havoc clear the page, and this method would go on
        // with pointers to destroyed widgets.
        select->selectionChanged.connect([this, select](std::optional<std::size_t>) { havoc(select); });
        auto* combo = page->addChild(std::make_unique<ComboBox>(Rect { 630, 10, 790, 40 }, "Branch"));
        for (const char* item : { "main", "topic", "release" })
            combo->addItem(item);
        combo->itemSelected.connect([this, combo](std::size_t) { havoc(combo); });

        auto* tree = page->addChild(std::make_unique<TreeView>(Rect { 10, 90, 260, 300 }));
        for (int i = 0; i < 6; ++i) {
            TreeView::Item* group = tree->addItem("group " + std::to_string(i));
            for (int j = 0; j < 4; ++j)
                group->addChild("item " + std::to_string(j));
        }
        tree->currentChanged.connect([this, tree](TreeView::Item*) { havoc(tree); });
        tree->itemPressed.connect([this, tree](TreeView::Item*, Point, bool&) { havoc(tree); });
        tree->itemCollapsed.connect([this, tree](TreeView::Item*) { havoc(tree); });
        tree->itemExpanded.connect([this, tree](TreeView::Item*) { havoc(tree); });
        tree->setItemDragEnabled(true);

        // The first column is resizable, so a drag on its edge can reach columnsChanged and gives
        // checkNoDragGoesOn a column resize to look for.
        auto* table = page->addChild(std::make_unique<VirtualTableView>(&rows, std::vector<VirtualTableView::Column> {
            { .title = "Subject", .width = 120, .resizable = true }, { "Author", 100 } }));
        table->setGeometry({ 270, 90, 530, 300 });
        table->reloadData();
        table->currentRowChanged.connect([this, table](unsigned long long) { havoc(table); });
        table->rowDoubleClicked.connect([this, table](unsigned long long) { havoc(table); });
        table->columnsChanged.connect([this, table] { havoc(table); });

        auto* scroll = page->addChild(std::make_unique<ScrollView>(Rect { 540, 90, 790, 300 }));
        auto content = std::make_unique<Widget>(Rect { 0, 0, 400, 1000 });
        for (int i = 0; i < 5; ++i) {
            // The buttons are 180 apart in a view 210 high: the first spans 10 to 40, the second
            // 190 to 220 and is cut off, and the rest, from 370 down, take scrolling to reach.
            auto* inner = content->addChild(std::make_unique<PushButton>(Rect { 10, 10 + i * 180, 150, 40 + i * 180 }, "Inner"));
            inner->clicked.connect([this, inner](ButtonClickEvent&) { havoc(inner); });
            inner->mousePressed.connect([this, inner](MouseButtonPressEvent&) { havoc(inner); });
        }
        scroll->setContent(std::move(content));
        scroll->scrolled.connect([this, scroll](int, int) { havoc(scroll); });

        auto* sidebar = page->addChild(std::make_unique<Sidebar>(10, 310, 240, 260));
        std::size_t section = sidebar->addSection("Branches");
        sidebar->addSectionItem(section, "main");
        sidebar->addSectionItem(section, "topic");
        sidebar->addItem("Settings");
        sidebar->itemSelected.connect([this, sidebar](std::size_t, std::optional<std::size_t>) { havoc(sidebar); });
        sidebar->sectionToggled.connect([this, sidebar](std::size_t, bool) { havoc(sidebar); });
        sidebar->widthChanged.connect([this, sidebar](int) { havoc(sidebar); });

        auto* panel = page->addChild(std::make_unique<ResizablePanel>(Rect { 260, 310, 520, 560 }));
        panel->setResizableEdges(ResizablePanel::Right | ResizablePanel::Bottom);
        panel->resized.connect([this, panel](Size) { havoc(panel); });
        panel->addChild(std::make_unique<Label>(Rect { 10, 10, 200, 30 }, "A label"));
        auto* badge = panel->addChild(std::make_unique<Badge>(Rect { 10, 40, 120, 64 }, "v1.0", 0, true));
        badge->closeRequested.connect([this, badge](auto&) { havoc(badge); });
        panel->addChild(std::make_unique<Kbd>(Rect { 130, 40, 170, 64 }, "Ctrl"));
        panel->addChild(std::make_unique<Spinner>(Rect { 10, 70, 40, 100 }));
        auto* progress = panel->addChild(std::make_unique<ProgressIndicator>(Rect { 50, 80, 250, 90 }));
        progress->setValue(40);

        auto* card = page->addChild(std::make_unique<Card>(Rect { 530, 310, 790, 560 }));
        card->setDropEnabled(true);
        card->dropped.connect([this, card](DropEvent&) { havoc(card); });
        card->dragEntered.connect([this, card](DragEnterEvent&) { havoc(card); });
        auto menu = std::make_unique<Menu>();
        // Here the running signal is the menu's, not the card's. The action keeps a bare card
        // pointer, and handing the menu to the card below ties the two together.
        menu->addAction("Delete", [this, card] { havoc(card); });
        menu->addAction("Rename", [] { });
        card->setContextMenu(std::move(menu));
    }

    /**
     * What a page's slot may do to the widget that called it: mostly nothing,
     * sometimes destroy it, hide it, move it elsewhere, rebuild the page or
     * close the window. `sender` is alive: its signal is running.
     */
    void havoc(Widget* sender)
    {
        // Only 0 to 5 act, so 18 calls in 24 leave the page alone and it lives long enough to
        // gather state between two changes.
        switch (random() % 24) {
        // Destroys the sender inside its own signal. Neither this method nor the slot that called
        // it may touch the sender after this.
        case 0:
            if (sender && sender->parent())
                sender->parent()->removeChild(sender);
            break;
        case 1:
            if (sender)
                sender->setVisible(false);
            break;
        // Ownership passes straight from the old parent to the window, and the widget stays alive.
        // One that already sits directly in the window is left there, so a second draw of this
        // case does nothing to it.
        case 2:
            if (sender && sender->parent() && sender->parent() != window.get())
                window->addChild(sender->parent()->takeChild(sender));
            break;
        // The sender goes with the old page. buildPage makes new widgets with new slots, so no
        // pointer from before the call may be used after it.
        case 3:
            window->clearChildren(); // the menu bar widget too
            buildPage();
            break;
        // Only closes. The Window object stays until replaceClosedWindow, so slots still to run in
        // this dispatch can go on using the window member.
        case 4:
            window->close();
            break;
        case 5:
            // Hidden for a moment, as a page that reloads: the press it held ends there.
            if (sender) {
                sender->setVisible(false);
                sender->setVisible(true);
            }
            break;
        default:
            break;
        }
    }

    // [SECTION] Input

    offscreen::OffscreenWindow& native() { return OffscreenApplication::windowOf(*window); }

    // Both ends are included: between(-5, 5) takes the draw modulo 11 and adds it to -5. high must
    // not be below low, since high = low - 1 would make the modulus 0.
    int between(int low, int high) { return low + int(random() % unsigned(high - low + 1)); }
    // Reaches 40 px past each edge of the 800 × 600 window, so some events land outside it. The
    // braces fix the order: x is drawn before y.
    Point anywhere() { return { between(-40, 840), between(-40, 640) }; }
    MouseButton anyButton()
    {
        // Repeats are weights: left comes up 3 times in 5, right and middle once each.
        static constexpr std::array buttons { MouseButton::Left, MouseButton::Left, MouseButton::Left, MouseButton::Right,
                                              MouseButton::Middle };
        return buttons[random() % buttons.size()];
    }
    KeyModifier anyModifiers()
    {
        static constexpr std::array modifiers { KeyModifier::None, KeyModifier::None, KeyModifier::Shift,
                                                KeyModifier::Control, KeyModifier::Alt, KeyModifier::Shift | KeyModifier::Control };
        return modifiers[random() % modifiers.size()];
    }

    /** Up to four bytes of any value: text input that is not always UTF-8. */
    std::string anyText()
    {
        // Bytes start at 1, so the text never holds a NUL. From 128 up, a byte standing alone is
        // not valid UTF-8.
        std::string text(std::size_t(between(1, 4)), ' ');
        for (char& c : text)
            c = char(between(1, 255));
        return text;
    }

    // Repeated case labels are weights: a mouse move comes up 3 times in 16, a click twice, and
    // the default only for 15. A new kind of event must take a number from one of them or raise
    // the modulus.
    void sendOneEvent()
    {
        static constexpr std::array keys { Key::Tab, Key::Enter, Key::Return, Key::Escape, Key::Up, Key::Down, Key::Left,
                                           Key::Right, Key::Home, Key::End, Key::PageUp, Key::PageDown, Key::Backspace,
                                           Key::Delete, Key::F4 };
        switch (random() % 16) {
        case 0:
        case 1:
        case 2:
            native().moveMouse(anywhere());
            break;
        // Press and release are drawn apart, so a button can stay down through many other events,
        // and a release can come for a button that was never pressed.
        case 3:
            native().pressMouse(anywhere(), anyButton(), anyModifiers());
            break;
        case 4:
            native().releaseMouse(anywhere(), anyButton(), anyModifiers());
            break;
        case 5:
        // The same point and button for both halves, so that real clicks happen often. Slots on
        // mousePressed may already have changed the page by the release, which then meets whatever
        // is there now.
        case 6: {
            const Point p = anywhere();
            const MouseButton button = anyButton();
            native().pressMouse(p, button);
            native().releaseMouse(p, button);
            break;
        }
        case 7: {
            // One scroll in eight is far beyond the range of a 32-bit int, so an offset converted
            // before it is clamped would overflow. The opposite signs push the two axes to
            // opposite ends.
            const bool huge = random() % 8 == 0;
            native().scroll(anywhere(), huge ? 1e12 : between(-5, 5), huge ? -1e12 : between(-5, 5));
            break;
        }
        case 8:
            native().pressKey(keys[random() % keys.size()], anyModifiers());
            break;
        case 9:
            native().pressKey(Key::Character, random() % 4 == 0 ? KeyModifier::Control : KeyModifier::None, anyText());
            break;
        case 10: { // a drag, a few steps long
            // The point is not clamped: six steps of 60 can carry it from x 840 to x 1200. If a
            // move starts a drag, its loop takes queued events inside that moveMouse call, and the
            // steps left here follow once it ends.
            Point p = anywhere();
            native().pressMouse(p);
            for (int step = between(1, 6); step > 0; --step) {
                p = p + Point { between(-60, 60), between(-60, 60) };
                native().moveMouse(p);
            }
            native().releaseMouse(p);
            break;
        }
        case 11: {
            // Width and height are drawn separately, so 0 × 800 and 1300 × 1 occur too. anywhere()
            // keeps aiming at 800 × 600, so after a shrink many events fall outside the window.
            static constexpr std::array sizes { 0, 1, 90, 800, 1300 };
            native().resizeTo({ sizes[random() % sizes.size()], sizes[random() % sizes.size()] });
            break;
        }
        case 12:
            // The theme is set before the widgets are told, so that they find the new one when
            // they ask.
            app.setTheme(random() % 2 ? darkTheme() : lightTheme());
            window->propagateThemeChanged();
            break;
        case 13:
            window->toaster().show({ .title = "Pushed", .message = anyText(), .durationMs = between(0, 2000) });
            break;
        case 14:
            app.offscreen().advanceClock(std::chrono::milliseconds(between(1, 600)));
            break;
        default:
            app.offscreen().processPending();
            break;
        }
    }

    /**
     * Queues `count` random events as the user's input. Each step queues the
     * next before it sends its own event, so that a drag the event starts
     * takes the events after it in its loop, as a real drag takes what the
     * user does next. Last, every mouse button goes up, which ends any drag.
     */
    void queueRandomEvents(int count)
    {
        // The call only queues and returns, so the recursion does not nest. With a count of 3, the
        // first step queues the second and sends its event, the second queues the third, and the
        // third queues the release of the buttons. A count of 500 thus makes 501 inputs. A count
        // of 0 would still send one event.
        app.offscreen().queueInput([this, count] {
            if (count > 1)
                queueRandomEvents(count - 1);
            else
                app.offscreen().queueInput([this] { releaseEveryButton(); });
            sendOneEvent();
        });
    }

    void releaseEveryButton()
    {
        // The point lies left of everything buildPage places, which starts at x 10, so on a page
        // still laid out that way the release clicks nothing.
        for (MouseButton button : { MouseButton::Left, MouseButton::Right, MouseButton::Middle })
            native().releaseMouse({ 5, 595 }, button);
    }

    /** A closed window is replaced, outside every dispatch, as the application would open a new one. */
    void replaceClosedWindow()
    {
        if (native().isShown())
            return;
        // The slots on the stack during a dispatch belong to widgets of this window, which is why
        // havoc only closes it and the test loop destroys it between inputs. The generator is not
        // seeded again: the new window goes on with the same sequence.
        window.reset();
        app.offscreen().forgetQuit(); // the new window's drags run their loops
        openWindow();
    }

    // [SECTION] What must hold

    static void collect(Widget& widget, std::vector<Widget*>& all)
    {
        all.push_back(&widget);
        for (const auto& child : widget.children())
            collect(*child, all);
        // Without this step the buttons inside the scroll view would go unchecked, and focus on
        // one of them would be reported as outside the window.
        if (auto* scroll = dynamic_cast<ScrollView*>(&widget); scroll && scroll->content())
            collect(*scroll->content(), all); // held beside the children
    }

    std::vector<Widget*> liveWidgets()
    {
        std::vector<Widget*> all;
        collect(*window, all);
        // An open menu or drop-down list is reached through this list, not through the window's
        // children. Its widgets may hold the focus as well.
        for (Popup* popup : window->openPopups())
            collect(*popup, all);
        return all;
    }

    static bool shown(const Widget& widget)
    {
        // Looks at the ancestors too: a button that is visible itself but sits on a hidden card
        // counts as hidden.
        for (const Widget* w = &widget; w; w = w->parent()) {
            if (!w->isVisible())
                return false;
        }
        return true;
    }

    static void checkNoDragGoesOn(Widget* widget)
    {
        // The chain stops at the first type that matches, so a branch for a subclass of one tested
        // here must come before it.
        if (auto* scroll = dynamic_cast<ScrollView*>(widget)) {
            EXPECT_FALSE(scroll->isDraggingThumb()) << "a thumb drag goes on with every mouse button up";
        } else if (auto* panel = dynamic_cast<ResizablePanel*>(widget)) {
            EXPECT_FALSE(panel->isDragging()) << "a panel edge drag goes on with every mouse button up";
        } else if (auto* sidebar = dynamic_cast<Sidebar*>(widget)) {
            EXPECT_FALSE(sidebar->isResizing()) << "a sidebar edge drag goes on with every mouse button up";
        } else if (auto* table = dynamic_cast<VirtualTableView*>(widget)) {
            EXPECT_FALSE(table->isResizingColumn()) << "a column resize goes on with every mouse button up";
        }
    }

    // The order matters. The releases and the pending work can still run slots that destroy
    // widgets, so the bare pointers are collected only afterwards, and nothing from there on sends
    // events. If a slot closed the window, the checks run on the closed one.
    void checkSettled()
    {
        releaseEveryButton();
        app.offscreen().processPending();
        const auto all = liveWidgets();
        for (Widget* widget : all) {
            if (auto* button = dynamic_cast<Button*>(widget)) {
                EXPECT_FALSE(button->isPressed()) << "\"" << button->text() << "\" stays pressed with every mouse button up";
                // A visible button may rightly look hovered, since the mouse can rest on it. Only
                // a hidden one must not.
                if (!shown(*button)) {
                    EXPECT_NE(button->state(), Button::Hovered) << "hidden \"" << button->text() << "\" looks hovered";
                }
            }
            checkNoDragGoesOn(widget);
        }
        // No focus at all is fine. The pointer is only compared with the live widgets, which shows
        // up focus left on a destroyed or removed one.
        if (Widget* focus = window->focusWidget()) {
            EXPECT_NE(std::find(all.begin(), all.end(), focus), all.end())
                << "focus on a " << typeid(*focus).name() << " outside the window";
        }
        // After havoc has cleared the children, the bar's widget is gone and this must be null. A
        // stale pointer would not be found among the live widgets.
        if (Widget* bar = window->menuBarWidget()) {
            EXPECT_NE(std::find(all.begin(), all.end(), bar), all.end());
        }
    }

    struct PrivateFonts {
        PrivateFonts() { vantor::test::usePrivateFontConfig(); }
    } m_privateFonts; // before the application: its font manager reads the configuration once
    // Members are destroyed in reverse order: the window goes before the rows its tables read and
    // before the application. Keep the declarations in this order.
    OffscreenApplication app;
    Rows rows; // outlives every table
    std::unique_ptr<Window> window;
    std::mt19937 random;
};

} // namespace

TEST_P(RandomInput, LeavesNoButtonPressedAndFocusOnALiveWidget)
{
    constexpr int eventsPerCheck = 500;
    // A round always sends a full block, so keep the total a multiple of 500: a total of 3200
    // would run 7 rounds and send 3500 events.
    for (int sent = 0; sent < eventsPerSeed; sent += eventsPerCheck) {
        queueRandomEvents(eventsPerCheck);
        // Runs until the queue is empty, including what each input queues itself. Looking for a
        // closed window after every input lets the rest of the block go to an open one.
        while (app.offscreen().deliverNextInput())
            replaceClosedWindow();
        // Names the last event of the block, counted from 0: 499 after the first round, 2999 after
        // the sixth.
        SCOPED_TRACE("after event " + std::to_string(sent + eventsPerCheck - 1));
        checkSettled();
        // The releases in checkSettled can fire a slot that closes the window, so the next round
        // needs this second look.
        replaceClosedWindow();
    }
}

// Fixed seeds keep a failure repeatable: each test starts its own generator from its number.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomInput, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));
