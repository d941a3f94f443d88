/*
 * Lays out a scrolling form page whose content is at least as tall as the window, and draws the
 * breadcrumb above it. Callers build the header pieces through makeHeader and makePageHeader, put
 * them into a content widget and hand that to setContent; the page keeps plain pointers to pieces
 * the widget tree owns. relayout then sizes the content from the window, the minimum height and
 * the wrapped title block. Escape and the back link both end in backRequested.
 */
#include "desktop/kit/page.h"

#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/pageHeader.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

Font breadcrumbLinkFont() { return uiFont(400, 11.5f); }

/** (0, 0, w, h) with negative extents collapsed to 0. */
Rect normalisedRect(std::int32_t width, std::int32_t height)
{
    return { std::min(width, 0), std::min(height, 0), std::max(width, 0), std::max(height, 0) };
}

} // namespace

Page::Page()
{
    m_scrollView = addChild(std::make_unique<ScrollView>());
}

Page::~Page() = default;

// The title block must already be a direct child of `content` when this is called; otherwise the
// page forgets it and no longer fits its subtitle.
void Page::setContent(std::unique_ptr<Widget> content, int minHeight)
{
    // Compared before the scroll view takes the new content, while a block in the old content
    // still exists.
    if (m_pageHeader && m_pageHeader->parent() != content.get())
        m_pageHeader = nullptr; // it goes with the old content
    m_content = content.get();
    m_minContentHeight = minHeight;
    m_scrollView->setContent(std::move(content));
    relayout();
}

void Page::setBreadcrumbRoot(std::string root)
{
    m_breadcrumbRoot = std::move(root);
    rebuildBreadcrumb();
}

std::unique_ptr<Widget> Page::makeHeader(std::string title)
{
    m_title = std::move(title);
    auto bar = std::make_unique<Widget>();
    // Set before rebuildBreadcrumb, which casts the bar's layout to FlexLayout.
    bar->setLayout(makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0));
    m_breadcrumbBar = bar.get();
    rebuildBreadcrumb();
    return bar;
}

std::unique_ptr<PageHeader> Page::makePageHeader(std::string eyebrow, std::string title, std::string subtitle)
{
    auto header = std::make_unique<PageHeader>(std::move(eyebrow), std::move(title), std::move(subtitle));
    m_pageHeader = header.get();
    return header;
}

void Page::relayout()
{
    if (!m_scrollView)
        return;
    m_scrollView->setGeometry(normalisedRect(width(), height()));
    if (!m_content)
        return;
    // The minimum height given to setContent counts a title block of one line, so only the excess
    // is added. With a minimum of 500 and a block of 102, the content needs 500 + 102 - 84 = 518:
    // a window 400 tall scrolls, one 700 tall stretches the content to 700.
    int leastHeight = m_minContentHeight;
    if (m_pageHeader) {
        const Layout* column = m_content->layout();
        const int headerWidth = width() - (column ? column->padding().left + column->padding().right : 0);
        // Must come before preferredSize is read, since it is what updates that size for the new
        // width. The width leaves out the column's side padding, as the block sits inside it.
        m_pageHeader->fitWidth(headerWidth);
        leastHeight += m_pageHeader->preferredSize().height - PageHeader::oneLineHeight;
    }
    m_content->setGeometry(normalisedRect(width(), std::max(height(), leastHeight)));
}

void Page::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    if (width() <= 0 || height() <= 0)
        return;
    gfx::Paint fill(currentPalette()[4]);
    canvas->drawRect(gfx::RectF(0, 0, float(width()), float(height())), fill);
}

void Page::keyPressEvent(KeyPressEvent& event)
{
    if (event.key() != Key::Escape)
        return;
    event.accept();
    backRequested.emit();
}

// Does nothing until makeHeader has made a bar, so setBreadcrumbRoot may come first: the root is
// stored and used then. Otherwise the old crumb is dropped and a new one built from the stored
// root and title.
void Page::rebuildBreadcrumb()
{
    if (!m_breadcrumbBar)
        return;
    m_breadcrumbBar->clearChildren();
    auto* layout = static_cast<FlexLayout*>(m_breadcrumbBar->layout());
    layout->addWidget(makeBreadcrumb(m_breadcrumbRoot, m_title, [this] { backRequested.emit(); }),
        { .grow = 1, .shrink = 1, .alignSelf = AlignSelf::Stretch });
}

std::int32_t breadcrumbHeight()
{
    const gfx::FontMetrics metrics = fontMetrics(breadcrumbLinkFont());
    // The ascent is negative, measured up from the baseline, so subtracting it adds. An ascent of
    // -11.2 and a descent of 2.9 give 20.1, cut to 20.
    return std::int32_t(metrics.descent - metrics.ascent + 6);
}

std::unique_ptr<Widget> makeBreadcrumb(std::string root, std::string current, std::function<void()> onBack)
{
    const Palette& p = currentPalette();
    const Font linkFont = breadcrumbLinkFont();
    const Font currentFont = uiFont(500, 11.5f);

    auto crumb = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 6);
    std::string backText = "\u2190  " + root;
    if (onBack) {
        auto style = std::make_shared<PushButtonStyle>(0x00000000, p[13], 0x00000000, 0.0f, 4.0f, linkFont, 6.0f,
            20.0f, 8.0f);
        style->hoverBackground = p[6];
        style->pressedBackground = p[7];
        auto button = std::make_unique<PushButton>(backText, std::move(style));
        // The width comes from the button itself, so it follows the root's text and the padding in
        // the style.
        button->setPreferredSize({ button->widthForLabel(), breadcrumbHeight() });
        button->clicked.connect([onBack = std::move(onBack)](ButtonClickEvent&) { onBack(); });
        layout->addWidget(std::move(button), fixedItem());
    } else {
        layout->addWidget(makeStyledLabel(std::move(backText), p[13], linkFont), fixedItem());
    }
    layout->addWidget(makeStyledLabel("\u203A", p[13], linkFont), fixedItem());
    layout->addWidget(makeStyledLabel(std::move(current), p[11], currentFont), fixedItem());
    crumb->setLayout(std::move(layout));
    return crumb;
}

} // namespace vantor::desktop
