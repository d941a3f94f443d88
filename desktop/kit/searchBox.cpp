/*
 * Combines a text field, a spinner and painted decoration into one search input. An edit restarts
 * a single timer, and the text goes out through queryChanged when that timer expires, while the
 * four navigation keys go out at once. The box, border, icon and placeholder are drawn by paint;
 * the field and the spinner are child widgets that layoutChildren places on every size change.
 */
#include "desktop/kit/searchBox.h"

#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/spinner.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textFieldStyle.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra;
using namespace glimra::ui;

namespace {

constexpr int iconSize = 14;

} // namespace

SearchBox::SearchBox(const std::filesystem::path& assetsDir, int height, std::chrono::milliseconds debounce)
    : m_boxHeight(height)
    , m_debounce(debounce)
    // The icon draws in "currentColor", which an untinted load leaves black:
    // invisible on the dark palettes' boxes. It takes the placeholder's colour.
    , m_icon(loadTintedSvgIcon(assetsDir / "search.svg", currentPalette()[13], iconSize))
{
    const Palette& p = currentPalette();
    auto style = std::make_shared<TextFieldStyle>(0x00000000, p[11], 0x504A7DFF, p[11], 0x00000000, 0x00000000, 0.0f,
        0.0f, 1.0f, uiFont(400, 13));
    auto field = std::make_unique<TextField>("", std::move(style), 1024);
    // Connected before the move below, which leaves `field` null; later code uses the pointer that
    // addChild returns.
    field->textChanged.connect([this](TextChangedEvent&) { textEdited(); });
    field->keyPressed.connect([this](KeyPressEvent& event) { fieldKeyPressed(event); });
    m_textField = addChild(std::move(field));
    m_debounceTimer.onExpired().connect([this] { debounceExpired(); });
    m_spinner = addChild(std::make_unique<Spinner>());
    m_spinner->setVisible(false);
}

// The expiry handler holds `this`, so the timer is stopped before the members it uses are
// destroyed.
SearchBox::~SearchBox() { m_debounceTimer.stop(); }

const std::string& SearchBox::text() const { return m_textField->text(); }

void SearchBox::clear()
{
    // If setText reports the change, textEdited starts the timer again, so the stop has to come
    // after it.
    m_textField->setText("");
    m_debounceTimer.stop();
}

void SearchBox::setBusy(bool busy)
{
    // The spinner's visibility is itself the busy state; no separate flag has to be kept in step.
    if (m_spinner->isVisible() == busy)
        return;
    m_spinner->setVisible(busy);
    update();
}

bool SearchBox::isBusy() const { return m_spinner->isVisible(); }

void SearchBox::textEdited()
{
    update(); // the placeholder shows only while the text is empty
    // Restarting the wait folds quick edits into one report: with a debounce of 200 ms, edits at 0
    // and 150 ms give one query at 350 ms.
    m_debounceTimer.stop();
    m_debounceTimer.setExpirationInterval(m_debounce);
}

void SearchBox::debounceExpired()
{
    // Stopped before the signal goes out, so one pause in typing gives one report even if the
    // timer would repeat.
    m_debounceTimer.stop();
    queryChanged.emit(m_textField->text());
}

void SearchBox::fieldKeyPressed(KeyPressEvent& event)
{
    switch (event.key()) {
    case Key::Return:
        event.accept();
        enterPressed.emit();
        break;
    case Key::Escape:
        event.accept();
        escapePressed.emit();
        break;
    case Key::Up:
        event.accept();
        upPressed.emit();
        break;
    case Key::Down:
        event.accept();
        downPressed.emit();
        break;
    default:
        break;
    }
}

void SearchBox::sizeChangedEvent(SizeChangedEvent& event)
{
    Widget::sizeChangedEvent(event);
    layoutChildren();
}

void SearchBox::layoutChildren()
{
    const int w = width();
    const int h = height();
    // Rectangles are left, top, right, bottom. At 200 x 32 the field spans 30 to 170 across and 5
    // to 27 down, and the spinner 176 to 190 and 9 to 23. The max calls keep a tiny box from
    // turning the field's rectangle inside out: below 60 wide, its right edge stays at 30.
    m_textField->setGeometry({ 30, 5, std::max(w, 60) - 30, std::max(h, 10) - 5 });
    const int spinnerTop = (h - iconSize) / 2;
    m_spinner->setGeometry({ w - 24, spinnerTop, w - 10, spinnerTop + iconSize });
}

void SearchBox::mousePressEvent(MouseButtonPressEvent& event) { m_textField->setFocus(true); }

void SearchBox::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    const Palette& p = currentPalette();
    const float w = float(width());
    const float h = float(height());
    gfx::Paint fill(p[5]);
    fill.setAntiAlias(true);
    canvas->drawRoundRect({ 0, 0, w, h }, 4, 4, fill);
    gfx::Paint border(m_textField->hasFocus() ? p[15] : p[9]);
    border.setAntiAlias(true);
    border.setStyle(gfx::PaintStyle::Stroke);
    border.setStrokeWidth(1);
    // The half-pixel inset keeps the whole 1 px stroke inside the widget.
    canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, 4, 4, border);
    if (m_icon.isValid()) {
        const int top = (height() - iconSize) / 2;
        m_icon.draw(canvas, { 10, top, 24, top + iconSize });
    }
    if (m_textField->text().empty())
        drawText(canvas, "Search", uiFont(400, 13), 31, (h + 13) * 0.5f - 2, p[13]);
}

} // namespace vantor::desktop
