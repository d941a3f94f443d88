/*
 * Lays out, draws and operates a row of text tabs. Mouse clicks and the keyboard stops both end in
 * pick, which updates the current index and emits tabSelected; setCurrentIndex does the same for
 * calling code. Positions are measured lazily: changes set m_layoutDirty, and ensureLayout must
 * run before tab positions or the two fonts are read. One stop widget exists per tab, at the same
 * index, and is moved along with its label.
 */
#include "desktop/mainWindow/toolbarTabStrip.h"

#include "desktop/kit/palette.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/event.h"
#include "glimra/ui/textPainter.h"

#include <cmath>
#include <functional>
#include <memory>

namespace vantor::desktop {

namespace {

constexpr int stripHeight = 48;
constexpr float tabGap = 24;
/** A tab's focus stop, centred on the strip: the label's line with some air (the gaps leave room for it). */
constexpr int tabStopHeight = 24;
constexpr int tabStopInset = 4;

/** The keyboard's way to one tab: Space or Return picks it. */
class TabStop : public glimra::ui::Widget {
public:
    explicit TabStop(std::function<void()> pick)
        : m_pick(std::move(pick))
    {
    }
    bool acceptsFocus() const override { return true; }

protected:
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override
    {
        // Space arrives as a character with its text, Return as a key of its own. Other keys are
        // not accepted here.
        const bool space = event.key() == glimra::ui::Key::Character && event.text() == " ";
        if (event.key() != glimra::ui::Key::Return && !space)
            return;
        event.accept();
        m_pick();
    }

private:
    std::function<void()> m_pick;
};

} // namespace

ToolbarTabStrip::ToolbarTabStrip() = default;
ToolbarTabStrip::~ToolbarTabStrip() = default;

void ToolbarTabStrip::addTab(std::string label)
{
    // Taken before the push, so it is the new tab's own index. The stop's callback keeps it for
    // good, which relies on tabs being appended and not reordered.
    const int index = static_cast<int>(m_tabs.size());
    m_tabs.push_back({ std::move(label), 0, 0 });
    m_layoutDirty = true;
    glimra::ui::Widget* stop = addChild(std::make_unique<TabStop>([this, index] { pick(index); }));
    stop->setVisible(m_interactive); // no stop while there is nothing to switch
    m_tabStops.push_back(stop);
    placeTabStops();
}

glimra::ui::Widget* ToolbarTabStrip::tabStop(int index) const
{
    return index >= 0 && index < static_cast<int>(m_tabStops.size()) ? m_tabStops[index] : nullptr;
}

// Rounds outwards so that a stop covers its whole label: x 64.5 and width 40.2 give 60 to 109 with
// the inset. In a strip 48 high it spans y 12 to 36.
void ToolbarTabStrip::placeTabStops()
{
    ensureLayout();
    const int top = (height() - tabStopHeight) / 2;
    for (std::size_t i = 0; i < m_tabStops.size() && i < m_tabs.size(); ++i) {
        const ToolbarTab& tab = m_tabs[i];
        m_tabStops[i]->setGeometry({ static_cast<int>(std::floor(tab.x)) - tabStopInset, top,
            static_cast<int>(std::ceil(tab.x + tab.width)) + tabStopInset, top + tabStopHeight });
    }
}

void ToolbarTabStrip::sizeChangedEvent(glimra::ui::SizeChangedEvent& event)
{
    Widget::sizeChangedEvent(event);
    placeTabStops();
}

// The path for user input, ignored while the strip is not interactive. The index is stored before
// the signal, so slots already see the new tab.
void ToolbarTabStrip::pick(int index)
{
    if (!m_interactive || index == m_currentIndex)
        return;
    m_currentIndex = index;
    m_layoutDirty = true;
    update();
    tabSelected.emit(index);
}

// Unlike pick, this also works while the strip is not interactive; the selection then shows once
// it becomes so.
void ToolbarTabStrip::setCurrentIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_tabs.size()) || index == m_currentIndex)
        return;
    m_currentIndex = index;
    m_layoutDirty = true;
    update();
    tabSelected.emit(index);
}

void ToolbarTabStrip::setInteractive(bool on)
{
    if (on == m_interactive)
        return;
    m_interactive = on;
    // A hover or press begun in the old state must not carry over into the new one.
    m_hoverIndex = -1;
    m_pressedIndex = -1;
    for (glimra::ui::Widget* stop : m_tabStops)
        stop->setVisible(on);
    // Showing or hiding the stops changes which widgets Tab can reach.
    invalidateFocusChain();
    update();
}

const std::vector<ToolbarTab>& ToolbarTabStrip::tabs() const
{
    ensureLayout();
    return m_tabs;
}

// Const because getters call it, hence the mutable members. Labels 40 and 50 wide are placed at x
// 0 and 64, with tabGap between them; x 45 then lies in the gap and tabAt returns -1.
void ToolbarTabStrip::ensureLayout() const
{
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    m_normalFont = glimra::ui::Font {};
    m_boldFont = m_normalFont;
    m_boldFont.weight = 700;
    float offset = 0;
    for (ToolbarTab& tab : m_tabs) {
        tab.x = offset;
        tab.width = glimra::ui::textAdvance(tab.label, m_boldFont);
        offset += tab.width + tabGap;
    }
}

int ToolbarTabStrip::tabAt(float x) const
{
    ensureLayout();
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].x <= x && x < m_tabs[i].x + m_tabs[i].width)
            return static_cast<int>(i);
    }
    return -1;
}

glimra::ui::Size ToolbarTabStrip::preferredSize() const
{
    ensureLayout();
    if (m_tabs.empty())
        return { 1, stripHeight };
    const ToolbarTab& last = m_tabs.back();
    // The extra pixel makes up for the fraction the cast drops: an end at 114.3 gives 115.
    return { static_cast<std::int32_t>(last.x + last.width + 1), stripHeight };
}

void ToolbarTabStrip::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect&)
{
    placeTabStops(); // measures the labels again when they changed: the stops follow them
    const Palette& palette = currentPalette();
    const glimra::gfx::FontMetrics metrics = glimra::ui::fontMetrics(m_normalFont);
    const float h = static_cast<float>(height());
    // Equals half the height minus half of ascent plus descent, which centres the line of text
    // vertically.
    const float baseline = (metrics.ascent - metrics.descent + h) * 0.5f - metrics.ascent;
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const ToolbarTab& tab = m_tabs[i];
        const bool selected = static_cast<int>(i) == m_currentIndex && m_interactive;
        const glimra::ui::Font& font = selected ? m_boldFont : m_normalFont;
        std::uint32_t color = palette[12];
        if (!m_interactive)
            color = palette[14];
        else if (selected)
            color = palette[15];
        else if (static_cast<int>(i) == m_hoverIndex)
            color = palette[11];
        // Measured again in the font actually drawn, so a label in the normal font is centred
        // within its bold width.
        const float w = glimra::ui::textAdvance(tab.label, font);
        glimra::ui::drawText(canvas, tab.label, font, tab.x + (tab.width - w) * 0.5f, baseline, color);
        if (selected) {
            glimra::gfx::Paint underline;
            underline.setStyle(glimra::gfx::PaintStyle::Stroke);
            underline.setStrokeWidth(2);
            underline.setAntiAlias(true);
            underline.setColor(palette[15]);
            canvas->drawLine(tab.x, h - 2, tab.x + tab.width, h - 2, underline);
        }
    }
}

void ToolbarTabStrip::mousePressEvent(glimra::ui::MouseButtonPressEvent& event)
{
    if (!m_interactive)
        return;
    // A press in a gap stores -1 but is still accepted.
    m_pressedIndex = tabAt(static_cast<float>(event.position().x));
    event.accept();
}

void ToolbarTabStrip::mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event)
{
    if (!m_interactive)
        return;
    if (m_pressedIndex >= 0) {
        const int released = tabAt(static_cast<float>(event.position().x));
        // The press is cleared before pick, whose signal may run other code. Releasing on another
        // tab or in a gap picks nothing.
        const int pressed = std::exchange(m_pressedIndex, -1);
        if (released == pressed && released >= 0)
            pick(released);
    }
    event.accept();
}

void ToolbarTabStrip::mouseMoveEvent(glimra::ui::MouseMoveEvent& event)
{
    if (!m_interactive)
        return;
    const int hovered = tabAt(static_cast<float>(event.position().x));
    if (hovered != m_hoverIndex) {
        m_hoverIndex = hovered;
        update();
    }
}

void ToolbarTabStrip::mouseLeaveEvent(glimra::ui::MouseLeaveEvent&)
{
    hoverAbandonedEvent();
    // Leaving also drops the press, so coming back and releasing does not pick the tab.
    m_pressedIndex = -1;
}

void ToolbarTabStrip::pressAbandonedEvent() { m_pressedIndex = -1; }

// Repaints only if a tab was highlighted; a press in progress is left alone.
void ToolbarTabStrip::hoverAbandonedEvent()
{
    if (m_hoverIndex >= 0) {
        m_hoverIndex = -1;
        update();
    }
}

} // namespace vantor::desktop
