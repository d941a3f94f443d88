/*
 * Composes a text field and its optional side parts in one row and paints a common frame behind
 * and around them. The side parts draw only their text or child and a divider; their background
 * comes from the adornment's paint, which finds their extent from the field's geometry. Mouse and
 * key input on the suffix goes out through suffixClicked, while hover comes back through a
 * callback that stores a flag and repaints. The layout is installed last, once the field and the
 * suffix are known.
 */
#include "desktop/kit/inputAdornment.h"

#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textFieldStyle.h"
#include "glimra/ui/textPainter.h"

#include <functional>

namespace vantor::desktop {

using namespace glimra;
using namespace glimra::ui;

namespace {

Font adornmentFont() { return monospaceFont(12.5f); }

int adornmentWidth(const std::string& text) { return int(textAdvance(text, adornmentFont()) + 24); }

void drawCentredText(gfx::Canvas* canvas, const std::string& text, float w, float h, std::uint32_t color)
{
    const Font font = adornmentFont();
    const gfx::FontMetrics metrics = fontMetrics(font);
    // The ascent is negative, so subtracting half the sum moves the baseline below the middle.
    // With h 36, ascent -12 and descent 4 the baseline is 18 + 4 = 22, and the text spans 10 to
    // 26.
    drawText(canvas, text, font, (w - textAdvance(text, font)) / 2, h / 2 - (metrics.ascent + metrics.descent) / 2,
        color);
}

// Callers pass an x that ends in .5, which makes the one-pixel stroke fill a single column instead
// of half of two.
void drawVerticalDivider(gfx::Canvas* canvas, float x, float h)
{
    gfx::Paint line(currentPalette()[9]);
    line.setStyle(gfx::PaintStyle::Stroke);
    line.setStrokeWidth(1);
    canvas->drawLine(x, 0, x, h, line);
}

/** A fixed-width side part that stretches to the adornment's height. */
class SidePart : public Widget {
public:
    explicit SidePart(int width)
        : m_width(width)
    {
    }
    Size preferredSize() const override { return { m_width, 0 }; }
    Size minimumSize() const override { return { m_width, 0 }; }
    Size maximumSize() const override { return { m_width, 10000 }; }

private:
    int m_width;
};

// The base is initialised before the members, so the text is measured before it is moved into
// m_text. SuffixWidget relies on the same order.
class PrefixWidget : public SidePart {
public:
    explicit PrefixWidget(std::string text)
        : SidePart(adornmentWidth(text))
        , m_text(std::move(text))
    {
    }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        drawCentredText(canvas, m_text, float(width()), float(height()), currentPalette()[13]);
        drawVerticalDivider(canvas, width() - 0.5f, float(height()));
    }

private:
    std::string m_text;
};

/** The suffix's input: releases emit the adornment's signal, enter and leave report the hover. */
class SuffixPart : public SidePart {
public:
    // `clicked` is not owned: it points at the adornment's own signal, so the part must not be
    // used beyond the adornment's life. `onHover` is called without a test and must hold a
    // function.
    SuffixPart(int width, Signal<>* clicked, std::function<void(bool)> onHover)
        : SidePart(width)
        , m_clicked(clicked)
        , m_onHover(std::move(onHover))
    {
    }

protected:
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override
    {
        event.accept();
        m_clicked->emit();
    }
    void mouseEnterEvent(MouseEnterEvent&) override { m_onHover(true); }
    void mouseLeaveEvent(MouseLeaveEvent&) override { m_onHover(false); }

private:
    Signal<>* m_clicked;
    std::function<void(bool)> m_onHover;
};

/** A text suffix ("Browse…") acts as a button: a Tab stop that Space and Return press. */
class SuffixWidget : public SuffixPart {
public:
    SuffixWidget(std::string text, Signal<>* clicked, std::function<void(bool)> onHover)
        : SuffixPart(adornmentWidth(text), clicked, std::move(onHover))
        , m_text(std::move(text))
        , m_pressed(clicked)
    {
    }

    bool acceptsFocus() const override { return true; }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        drawCentredText(canvas, m_text, float(width()), float(height()), currentPalette()[12]);
        drawVerticalDivider(canvas, 0.5f, float(height()));
    }
    void keyPressEvent(KeyPressEvent& event) override
    {
        // Space has no key code of its own here and arrives as a character with the text " ".
        // Other keys return before accept, so they are left unhandled by this part.
        const bool space = event.key() == Key::Character && event.text() == " ";
        if (event.key() != Key::Return && !space)
            return;
        event.accept();
        m_pressed->emit();
    }

private:
    std::string m_text;
    // The same signal as the base's m_clicked, which is private there; keys and mouse thus reach
    // the same listeners.
    Signal<>* m_pressed;
};

class SuffixContainerWidget : public SuffixPart {
public:
    // The width is read from the suffix before the body moves it into the layout, so `suffix` must
    // not be null. It is taken once: a suffix that later prefers to be wider does not widen this
    // part.
    SuffixContainerWidget(std::unique_ptr<Widget> suffix, Signal<>* clicked, std::function<void(bool)> onHover)
        : SuffixPart(suffix->preferredSize().width + 24, clicked, std::move(onHover))
    {
        auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 0, JustifyContent::Center);
        layout->addWidget(std::move(suffix), fixedItem());
        setLayout(std::move(layout));
    }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override { drawVerticalDivider(canvas, 0.5f, float(height())); }
};

} // namespace

InputAdornment::InputAdornment(std::optional<std::string> prefix, std::optional<std::string> suffix)
    : InputAdornment(std::move(prefix), std::move(suffix), nullptr)
{
}

InputAdornment::InputAdornment(std::optional<std::string> prefix, std::unique_ptr<Widget> suffix)
    : InputAdornment(std::move(prefix), std::nullopt, std::move(suffix))
{
}

// Both public constructors end here and pass at most one kind of suffix; a text would win over a
// widget. m_suffix stays null when neither is given.
InputAdornment::InputAdornment(std::optional<std::string> prefix, std::optional<std::string> textSuffix,
    std::unique_ptr<Widget> widgetSuffix)
{
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Stretch, 0);
    if (prefix)
        layout->addWidget(std::make_unique<PrefixWidget>(std::move(*prefix)), fixedItem());

    // Fill, border and corners are cleared because paint draws them once around the field and its
    // side parts; a second frame would show inside the first.
    auto style = makeTextFieldStyle();
    style->background = 0x00000000;
    style->border = 0;
    style->focusBorder = 0;
    style->borderWidth = 0;
    style->cornerRadius = 0;
    style->padding = 8;
    field = layout->addWidget(std::make_unique<TextField>("", std::move(style), 1024), spacerItem());

    // The callback captures this adornment, which is why it goes only to parts placed in the
    // adornment's own layout.
    auto onHover = [this](bool hovered) { setSuffixHovered(hovered); };
    if (textSuffix)
        m_suffix = layout->addWidget(std::make_unique<SuffixWidget>(std::move(*textSuffix), &suffixClicked, onHover),
            fixedItem());
    else if (widgetSuffix)
        m_suffix = layout->addWidget(
            std::make_unique<SuffixContainerWidget>(std::move(widgetSuffix), &suffixClicked, onHover), fixedItem());
    setLayout(std::move(layout));
}

InputAdornment::~InputAdornment() = default;

// The repaint is asked of the adornment, not of the suffix part, because the adornment fills the
// background behind it.
void InputAdornment::setSuffixHovered(bool hovered)
{
    m_suffixHovered = hovered;
    update();
}

void InputAdornment::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    if (width() <= 0 || height() <= 0)
        return;
    const Palette& p = currentPalette();
    const float w = float(width());
    const float h = float(height());
    const bool focused = field->hasFocus();

    canvas->save();
    // The clip rounds the outer corners of the plain rectangles filled below. It has to be
    // restored before the border is drawn, or it would cut into the stroke's outer edge.
    canvas->clipRoundRect({ 0, 0, w, h }, 6, 6, true);
    gfx::Paint fill(p[3]);
    fill.setAntiAlias(true);
    canvas->drawRect({ 0, 0, w, h }, fill);
    const Rect fieldRect = field->geometry();
    // The field's edges mark the side parts. With a width of 300 and a field from 86 to 220, the
    // prefix shade covers 0 to 86 and the suffix fill 220 to 300; without a prefix the field
    // starts at 0 and nothing is shaded.
    if (fieldRect.left > 0) {
        fill.setColor(p[4]);
        canvas->drawRect({ 0, 0, float(fieldRect.left), h }, fill);
    }
    if (fieldRect.right < width()) {
        fill.setColor(m_suffixHovered ? p[6] : p[3]);
        canvas->drawRect({ float(fieldRect.right), 0, w, h }, fill);
    }
    canvas->restore();

    gfx::Paint border(focused ? p[15] : p[9]);
    border.setAntiAlias(true);
    border.setStyle(gfx::PaintStyle::Stroke);
    border.setStrokeWidth(focused ? 1.5f : 1.0f);
    // The inset of half a pixel keeps the one-pixel line wholly inside the widget.
    canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, 6, 6, border);
}

} // namespace vantor::desktop
