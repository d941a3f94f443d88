#pragma once

#include "glimra/ui/widget.h"

#include <memory>
#include <string>

namespace glimra::ui {

class CardStyle;

/**
 * A framed, shadowed panel with a header (a title and an optional
 * description), one content widget and an optional footer widget at the
 * bottom. Content and footer are owned here, outside the children list: the
 * card places, paints, hit-tests and attaches them itself, and lays them out
 * again on every resize and every change of title, description or widgets.
 */
class Card : public Widget {
public:
    explicit Card(std::shared_ptr<CardStyle> style = {});
    Card(const Rect& geometry, std::shared_ptr<CardStyle> style = {});
    /** A negative width or height extends left or up. */
    Card(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::shared_ptr<CardStyle> style = {});
    ~Card() override;

    const std::string& title() const { return m_title; }
    /** An empty title means no header. */
    void setTitle(std::string title);
    const std::string& description() const { return m_description; }
    /** Shown only with a title. */
    void setDescription(std::string description);
    /** Replaces (and deletes) the content; null removes it. */
    void setContent(std::unique_ptr<Widget> content);
    /** Takes the footer's current height as its band height (36 when it has none). */
    void setFooter(std::unique_ptr<Widget> footer);
    Widget* content() const { return m_content.get(); }
    Widget* footer() const { return m_footer.get(); }
    const std::shared_ptr<CardStyle>& style() const { return m_style; }
    void layoutContent();

    void collectFocusChain(std::vector<Widget*>& chain) override;
    void propagateWindow(const WindowAttach& attach) override;
    void themeChanged() override;
    Widget* childAt(Point point) override;
    Point mapToChild(Point point, Widget* child) override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    void adopt(Widget& widget);

    std::string m_title;
    std::string m_description;
    std::unique_ptr<Widget> m_content;
    std::unique_ptr<Widget> m_footer;
    int m_footerHeight = 0;
    std::shared_ptr<CardStyle> m_style;
};

} // namespace glimra::ui
