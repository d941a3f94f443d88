/*
 * Builds a modal box whose width is fixed and whose height follows from its wrapped text. The text
 * is measured first, the size is fitted to the parent or a display, and the children are then laid
 * out from the height really granted, which may be less than asked for. setText measures and lays
 * out anew but keeps the buttons.
 */
#include "glimra/ui/messageBox.h"

#include "glimra/ui/application.h"
#include "glimra/ui/displayBounds.h"
#include "glimra/ui/font.h"
#include "glimra/ui/messageText.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textWrap.h"

#include <algorithm>
#include <utility>

namespace glimra::ui {

namespace {

constexpr int textInset = 30;
constexpr int textWidth = MessageBox::boxWidth - 2 * textInset;
constexpr int buttonHeight = 30;
constexpr int buttonBottomMargin = 20;
constexpr int textToButtons = 20;
const Font messageFont("", 400, 0, 14);

struct ButtonSpec {
    const char* label;
    // Passed to done when the button is clicked; 0 also marks the cancel button.
    int result;
};

std::vector<ButtonSpec> buttonSpecs(MessageBox::Buttons buttons)
{
    // The first entry of a set becomes the default button, so the order here counts.
    switch (buttons) {
    case MessageBox::Buttons::Ok: return { { "OK", 1 } };
    case MessageBox::Buttons::OkCancel: return { { "OK", 1 }, { "Cancel", 0 } };
    case MessageBox::Buttons::YesNo: return { { "Yes", 1 }, { "No", 2 } };
    case MessageBox::Buttons::YesNoCancel: return { { "Yes", 1 }, { "No", 2 }, { "Cancel", 0 } };
    }
    return {}; // an unknown set shows no buttons; only closing the box leaves it
}

std::unique_ptr<MessageText> makeMessageText(const std::string& text)
{
    auto lines = wrapText(text, float(textWidth), TextMeasurer(messageFont));
    auto widget = std::make_unique<MessageText>(std::move(lines), messageFont);
    widget->setGeometry({ 0, 0, textWidth, widget->textHeight() });
    return widget;
}

// The text's top inset, the text, and the buttons below it; never less than the least height.
int heightFor(const MessageText& text)
{
    // Text 100 high asks for 30 + 100 + 20 + 30 + 20 = 200.
    return std::max(MessageBox::boxHeight, textInset + text.textHeight() + textToButtons + buttonHeight + buttonBottomMargin);
}

} // namespace

// Called while the base is still unconstructed, so it must touch no members. The text widget is
// built only to be measured and is then dropped.
Rect MessageBox::placement(const Window* parent, const std::string& text)
{
    const Size size { boxWidth, heightFor(*makeMessageText(text)) };
    if (parent)
        return Dialog::centredOn(parent, size);
    // Without a parent the box keeps a fixed corner, as far as its display allows.
    const Rect corner = Rect::fromPointSize({ 100, 100 }, size);
    auto* app = Application::instance();
    return centredWithin(corner, size, app ? app->displayBoundsAt(corner.topLeft()) : Rect {});
}

MessageBox::MessageBox(Window* parent, const std::string& title, const std::string& text, Buttons buttons)
    : Dialog(parent, placement(parent, text), title, 0, nullptr)
    , m_text(text)
{
    setResizable(false);
    setupText(height());
    setupButtons(buttons);
}

MessageBox::~MessageBox() = default;

int MessageBox::showModal(Window* parent, const std::string& title, const std::string& text, Buttons buttons)
{
    MessageBox box(parent, title, text, buttons);
    return box.exec();
}

void MessageBox::setText(const std::string& text)
{
    m_text = text;
    // With a scroll view the text widget sits inside it and goes with it; otherwise the text is
    // the direct child. Either way both pointers have to be reset.
    removeChild(m_scrollView ? static_cast<Widget*>(m_scrollView) : m_messageText);
    m_scrollView = nullptr;
    m_messageText = nullptr;
    const Size size { boxWidth, heightFor(*makeMessageText(m_text)) };
    const Rect here = Rect::fromPointSize(geometry().topLeft(), size);
    auto* app = Application::instance();
    const Rect placed = centredWithin(here, size, app ? app->displayBoundsAt(here.topLeft()) : Rect {});
    setGeometry(placed);
    setupText(placed.height());
    placeButtons(placed.height());
    update();
}

void MessageBox::setupText(int height)
{
    auto text = makeMessageText(m_text);
    // At height 200 this is 130, where text 100 high placed at 30 ends exactly, so the height from
    // heightFor just fits. Only a box cut lower has to scroll.
    const int areaBottom = height - buttonBottomMargin - buttonHeight - textToButtons;
    if (textInset + text->height() <= areaBottom) {
        m_messageText = addChild(std::move(text));
        m_messageText->move({ textInset, textInset });
        return;
    }
    // Cut to its display: the text scrolls, its bar in the right inset.
    m_messageText = text.get();
    // In a box 400 wide the view ends at 385 and the text at 370, which leaves 15 for the bar.
    auto view = std::make_unique<ScrollView>(Rect { textInset, textInset, boxWidth - textInset / 2, areaBottom });
    view->setContent(std::move(text));
    m_scrollView = addChild(std::move(view));
}

void MessageBox::setupButtons(Buttons buttons)
{
    const auto specs = buttonSpecs(buttons);
    const int count = int(specs.size());
    // Two buttons start at (410 - 180) / 2 = 115 and end at 285, leaving 115 on each side; the
    // extra 10 makes up for the gap the last button lacks.
    const int x0 = (410 - 90 * count) / 2; // 80 wide, 10 apart, centred in the 400-wide box
    for (int i = 0; i < count; ++i) {
        auto button = std::make_unique<PushButton>(Rect { x0 + 90 * i, 0, x0 + 90 * i + 80, buttonHeight }, specs[i].label);
        // Copied out for the handler, as specs is gone by the time of a click.
        const int result = specs[i].result;
        button->clicked.connect([this, result](ButtonClickEvent&) { done(result); });
        m_buttons.push_back(addChild(std::move(button)));
        if (result == 0)
            setCancelButton(m_buttons.back());
    }
    // Return answers OK or Yes; Escape Cancel, or closes a box without one, as its close button does.
    if (!m_buttons.empty())
        setDefaultButton(m_buttons.front());
    // The buttons were made at top 0 and get their real row here.
    placeButtons(height());
}

void MessageBox::placeButtons(int height)
{
    for (PushButton* button : m_buttons)
        button->move({ button->geometry().left, height - buttonBottomMargin - buttonHeight });
}

} // namespace glimra::ui
