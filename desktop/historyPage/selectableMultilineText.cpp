/*
 * Splits a text at its line feeds once, in the constructor, and from then on works in byte offsets
 * into it. Mouse presses and drags become offsets through hitTest and set m_anchor and m_caret;
 * painting and copying take the range between the two, whichever comes first. Painting and hit
 * testing share lineLeft and the caret geometry kept per line, so a click lands on the text where
 * it is drawn.
 */
#include "desktop/historyPage/selectableMultilineText.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/application.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/event.h"
#include "glimra/ui/fallbackText.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/paragraphDirection.h"

#include <algorithm>
#include <cmath>

namespace vantor::desktop {

// The views in m_lines point into m_text, so the text must stay unchanged after construction.
// m_scaledFont is made from m_font and has to be declared after it.
SelectableMultilineText::SelectableMultilineText(std::string text, glimra::ui::Font font, std::uint32_t textColour,
    std::uint32_t selectionColour)
    : m_text(std::move(text))
    , m_textColour(textColour)
    , m_selectionColour(selectionColour)
    , m_font(std::move(font))
    , m_scaledFont(m_font.toScaledFont())
{
    const std::string_view all = m_text;
    std::size_t start = 0;
    // "a\n\nb" gives the starts 0, 2, 3 and the lines "a", "", "b". A text ending in a feed gets
    // an empty last line and an empty text one empty line, so there is at least one line.
    while (true) {
        const std::size_t feed = all.find('\n', start);
        m_lineStarts.push_back(start);
        m_lines.push_back(all.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
        if (feed == std::string_view::npos)
            break;
        start = feed + 1;
    }

    const auto metrics = m_scaledFont.metrics();
    m_lineHeight = int(metrics.descent - metrics.ascent + 2);
    m_baselineOffset = 1 - metrics.ascent;
    float widest = 0;
    for (std::string_view line : m_lines)
        widest = std::max(widest, widthOf(line));
    setPreferredSize({ int(widest + 1.5f), int(m_lines.size()) * m_lineHeight });
    attachContextMenu();
}

SelectableMultilineText::~SelectableMultilineText() = default;

float SelectableMultilineText::widthOf(std::string_view text) const
{
    return glimra::ui::advanceWithFallback(text, m_scaledFont);
}

const glimra::ui::CaretGeometry& SelectableMultilineText::caretsOf(std::size_t line) const
{
    // Changes nothing after the first call, since the number of lines is fixed; geometry already
    // laid out stays in place and references to it stay valid.
    m_lineCarets.resize(m_lines.size());
    std::optional<glimra::ui::CaretGeometry>& carets = m_lineCarets[line];
    if (!carets)
        carets = glimra::ui::CaretGeometry::ofText(m_lines[line], m_scaledFont);
    return *carets;
}

// Dragging backwards puts the caret before the anchor: anchor 9 and caret 4 select bytes 4 to 9.
// The view points into m_text and must not outlive this widget.
std::string_view SelectableMultilineText::selectedText() const
{
    const std::size_t lo = std::min(m_anchor, m_caret);
    const std::size_t hi = std::max(m_anchor, m_caret);
    return std::string_view(m_text).substr(lo, hi - lo);
}

void SelectableMultilineText::selectAll()
{
    m_anchor = 0;
    m_caret = m_text.size();
    update();
}

void SelectableMultilineText::attachContextMenu()
{
    auto menu = std::make_unique<glimra::ui::Menu>();
    menu->addAction("Select All", [this] { selectAll(); });
    menu->addSeparator();
    menu->addAction("Copy", [this] { copySelection(); });
    setContextMenu(std::move(menu));
}

void SelectableMultilineText::copySelection()
{
    const std::string_view selected = selectedText();
    if (selected.empty())
        return;
    if (auto* app = glimra::ui::Application::instance(); app && app->clipboard())
        app->clipboard()->setText(std::string(selected));
}

std::size_t SelectableMultilineText::hitTest(int x, int y) const
{
    if (m_lines.empty() || m_lineHeight <= 0)
        return 0;
    const std::size_t row = std::size_t(std::clamp(y / m_lineHeight, 0, int(m_lines.size()) - 1));
    return m_lineStarts[row] + caretsOf(row).offsetAtX(float(x) - lineLeft(row));
}

float SelectableMultilineText::lineLeft(std::size_t line) const
{
    // A left-to-right line starts at 0 however wide it is: only a right-to-left one is measured.
    if (!glimra::ui::isRightToLeftParagraph(m_lines[line]))
        return 0;
    return glimra::ui::lineStartX(0, float(width()), caretsOf(line).width(), true);
}

void SelectableMultilineText::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty)
{
    if (!canvas || m_lineHeight <= 0)
        return;
    const std::size_t lo = std::min(m_anchor, m_caret);
    const std::size_t hi = std::max(m_anchor, m_caret);
    const std::size_t first = std::size_t(std::max(0, dirty.top / m_lineHeight));
    const std::size_t last = std::min(m_lines.size(), std::size_t(std::max(0, dirty.bottom / m_lineHeight + 1)));
    glimra::gfx::Paint text(m_textColour);
    text.setAntiAlias(true);
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view line = m_lines[i];
        const float top = float(i) * float(m_lineHeight);
        const std::size_t start = m_lineStarts[i];
        const std::size_t end = start + line.size();
        const float left = lineLeft(i);
        if (hi > start && lo < end) {
            // The selection is clipped to the line and made relative to its start: for a line of
            // bytes 10 to 20, a selection of 5 to 14 becomes 0 to 4. It is filled before the text
            // is drawn, so the glyphs stay on top.
            const auto spans = caretsOf(i).selectionSpans(lo > start ? lo - start : 0, std::min(end, hi) - start);
            for (const auto& [x0, x1] : spans)
                canvas->drawRect({ left + x0, top, left + x1, top + float(m_lineHeight) },
                    glimra::gfx::Paint(m_selectionColour));
        }
        if (!line.empty()) {
            const glimra::ui::ShapedText shaped = glimra::ui::layoutWithFallback(line, m_scaledFont);
            canvas->drawTextBlob(shaped.blob, left, top + m_baselineOffset, text);
        }
    }
}

void SelectableMultilineText::mousePressEvent(glimra::ui::MouseButtonPressEvent& event)
{
    if (event.button() != glimra::ui::MouseButton::Left)
        return;
    setFocus(true);
    // Setting both ends to one offset drops the earlier selection; the moves that follow shift the
    // caret alone.
    m_anchor = m_caret = hitTest(event.position().x, event.position().y);
    m_dragging = true;
    update();
    event.accept();
}

void SelectableMultilineText::mouseMoveEvent(glimra::ui::MouseMoveEvent& event)
{
    if (!m_dragging)
        return;
    m_caret = hitTest(event.position().x, event.position().y);
    update();
    event.accept();
}

void SelectableMultilineText::mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event)
{
    m_dragging = false;
    event.accept();
}

// Without this, a press that ends with no release would leave later mouse moves extending the
// selection.
void SelectableMultilineText::pressAbandonedEvent() { m_dragging = false; }

void SelectableMultilineText::keyPressEvent(glimra::ui::KeyPressEvent& event)
{
    using glimra::ui::KeyModifier;
    const bool command = hasFlag(event.modifiers(), KeyModifier::Control) || hasFlag(event.modifiers(), KeyModifier::Meta);
    if (!command || event.key() != glimra::ui::Key::Character)
        return Widget::keyPressEvent(event);
    if (event.text() == "c") {
        copySelection();
        event.accept();
    } else if (event.text() == "a") {
        selectAll();
        event.accept();
    }
}

} // namespace vantor::desktop
