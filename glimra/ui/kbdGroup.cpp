/*
 * Builds a row with one Kbd child for each key, placed by a FlexLayout, and works out the row's
 * preferred size from the style alone, without asking the children. The style is settled before
 * the keycaps are made, so they get the same object that later measures them.
 */
#include "glimra/ui/kbdGroup.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/kbd.h"
#include "glimra/ui/kbdStyle.h"
#include "glimra/ui/theme.h"

#include <algorithm>

namespace glimra::ui {

namespace {

constexpr std::int32_t keyGap = 2;

} // namespace

KbdGroup::KbdGroup(std::vector<std::string> keys, std::shared_ptr<KbdStyle> style)
    : Widget(Rect {})
    , m_keys(std::move(keys))
    , m_style(style ? std::move(style) : currentTheme()->kbdStyle())
{
    auto layout = std::make_unique<FlexLayout>();
    layout->setDirection(FlexDirection::Row);
    layout->setJustifyContent(JustifyContent::Start);
    layout->setAlignItems(AlignItems::Center);
    layout->setGap(keyGap);
    for (const auto& key : m_keys)
        layout->addWidget(std::make_unique<Kbd>(key, m_style), FlexItem { .grow = 0, .shrink = 0 });
    setLayout(std::move(layout));
}

KbdGroup::~KbdGroup() = default;

Size KbdGroup::preferredSize() const
{
    if (!m_style || m_keys.empty())
        return {};
    Size total;
    for (const auto& key : m_keys) {
        Size size = m_style->sizeFor(key);
        total.width += size.width;
        total.height = std::max(total.height, size.height);
    }
    // Gaps lie only between keycaps: three keys add 2 * (3 - 1) = 4. The early return for an empty
    // list matters here, as size() - 1 would wrap around at zero.
    total.width += keyGap * std::int32_t(m_keys.size() - 1);
    return total;
}

void KbdGroup::themeChanged() { m_style = currentTheme()->kbdStyle(); }

} // namespace glimra::ui
