#pragma once

#include "glimra/ui/widget.h"

#include <memory>
#include <string>
#include <vector>

namespace glimra::ui {

class KbdStyle;

/**
 * A row of keycaps for a key chord, two pixels apart. The keycaps share the
 * group's style object until a theme change gives each its own.
 */
class KbdGroup : public Widget {
public:
    /** A null style takes the current theme's keycap style. */
    explicit KbdGroup(std::vector<std::string> keys, std::shared_ptr<KbdStyle> style = nullptr);
    ~KbdGroup() override;

    const std::vector<std::string>& keys() const { return m_keys; }
    const std::shared_ptr<KbdStyle>& style() const { return m_style; }

    /** The keycaps side by side with the gaps; (0, 0) without keys. */
    Size preferredSize() const override;
    void themeChanged() override;

private:
    std::vector<std::string> m_keys;
    std::shared_ptr<KbdStyle> m_style;
};

} // namespace glimra::ui
