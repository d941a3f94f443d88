#pragma once

#include "desktop/mainWindow/textFitting.h"

#include <compare>
#include <cstddef>
#include <map>
#include <string>

namespace glimra::ui {
class Font;
}

namespace vantor::desktop {

/**
 * The texts a popup's rows show, fitted to their width (fitTextToWidth) and
 * kept while the rows are painted: a popup painted every frame (a spinner
 * turning, a list scrolled) fits a row's text once, and again only when the
 * text, its font or its width changes. What a paint did not ask for is
 * dropped when the paint ends. UI thread only.
 */
class FittedTextCache {
public:
    /** fitTextToWidth's answer, kept from an earlier paint when it asked the same. */
    const std::string& fitted(const std::string& text, const glimra::ui::Font& font, float maxWidth, WhenNothingFits rule);
    /** Drops the texts this paint did not ask for; call once a paint. */
    void endPaint();
    /** How many fitted texts are kept. */
    std::size_t size() const { return m_entries.size(); }

private:
    struct Key {
        std::string text;
        std::string family;
        int weight, width, slant;
        float size;
        float maxWidth;
        WhenNothingFits rule;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        std::string fitted;
        bool asked = true; // by the paint under way
    };
    std::map<Key, Entry> m_entries;
};

} // namespace vantor::desktop
