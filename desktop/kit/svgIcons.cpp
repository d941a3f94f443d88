/*
 * Recolours SVG icons by editing their text and has Image rasterise the result. Both loaders go
 * through one process-wide cache, which calls back to make an icon only when it has none. The
 * tinted path strips the root's size and replaces "currentColor"; the mirrored path cuts the file
 * into root tag and body and writes a new document with two tinted groups. Both rely on
 * findSvgStartTag to locate the root. The scanning is plain text search, not XML parsing. An
 * unreadable file ends as an invalid Image, which is not cached, so the next call tries again.
 */
#include "desktop/kit/svgIcons.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <tuple>

namespace vantor::desktop {

using glimra::ui::Image;

namespace {

std::optional<std::string> readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    // For an empty file this sets the fail bit of `text`, not of `in`, so the result is an empty
    // string rather than nullopt.
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(text).str();
}

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.'; }

/** Characters that continue a colour keyword or an identifier around it. */
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // The search resumes after the inserted text, so a replacement that contains `what` is not
    // replaced again. `what` must not be empty, or the loop would never end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

/** Index just past the closing `close` of a construct opened at `from`; npos when it never closes. */
std::size_t skipPast(std::string_view text, std::size_t from, std::string_view close)
{
    const std::size_t at = text.find(close, from);
    return at == std::string_view::npos ? at : at + close.size();
}

/** The '>' that ends a tag starting at `from`, skipping quoted values (and a DOCTYPE's internal subset). */
std::size_t tagEnd(std::string_view text, std::size_t from)
{
    char quote = 0;
    int brackets = 0;
    // Inside quotes only the matching quote counts, so brackets and '>' there are ignored. For
    // <svg a="x>y"> scanned from 4, the '>' at 9 is passed over and 12 is returned.
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

/** Whether a colour token of `length` bytes at `at` stands alone (not part of a longer value or name). */
bool isWholeToken(std::string_view text, std::size_t at, std::size_t length, bool hexToken)
{
    const std::size_t after = at + length;
    if (after < text.size()) {
        const char next = text[after];
        // "#000" is refused in "#0008" or "#000000", where another hex digit follows, and "black"
        // in "black-ish", where a word character does.
        if (hexToken ? std::isxdigit(static_cast<unsigned char>(next)) : isWordChar(next))
            return false;
    }
    // A hex token starts with its own '#', so what stands before it does not matter; a keyword
    // must also not continue a word, as in "my-black".
    return hexToken || at == 0 || !isWordChar(text[at - 1]);
}

/** Replaces the whole-token occurrences of `token` (ASCII, matched without regard to case). */
void replaceToken(std::string& text, std::string_view token, std::string_view with, bool hexToken)
{
    std::size_t at = 0;
    while (at + token.size() <= text.size()) {
        bool same = true;
        for (std::size_t i = 0; i < token.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[at + i])) == token[i];
        if (same && isWholeToken(text, at, token.size(), hexToken)) {
            text.replace(at, token.size(), with);
            // Steps over the inserted colour, so it is not examined again in this pass.
            at += with.size();
        } else {
            ++at;
        }
    }
}

/** The value of attribute `name` inside a start tag, if present (either quote). */
std::optional<std::string> attributeValue(std::string_view tag, std::string_view name)
{
    // A hit counts only with white space before it and '=' after it. So "width" is not found in
    // "stroke-width", nor "fill" in "fill-rule"; the search then goes on behind the false hit.
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        const bool startsName = at > 0 && isSpace(tag[at - 1]);
        std::size_t i = at + name.size();
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (startsName && i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && isSpace(tag[i]))
                ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const std::size_t close = tag.find(tag[i], i + 1);
                // The value ends at the same kind of quote that opened it and is returned raw,
                // with entities left undecoded.
                if (close != std::string_view::npos)
                    return std::string(tag.substr(i + 1, close - i - 1));
            }
        }
        at += name.size();
    }
    return std::nullopt;
}

struct ViewBox {
    double x = 0, y = 0, width = 512, height = 512;
};

ViewBox viewBoxOf(std::string_view tag)
{
    ViewBox box;
    if (auto text = attributeValue(tag, "viewBox")) {
        std::string values = *text;
        // Commas are allowed between the numbers, so "0,0,24,24" is read as "0 0 24 24".
        std::ranges::replace(values, ',', ' ');
        std::istringstream in(values);
        ViewBox read;
        // Parsed into a separate box, so a list with fewer than four numbers or a size of zero or
        // less leaves the defaults whole instead of half overwritten.
        if (in >> read.x >> read.y >> read.width >> read.height && read.width > 0 && read.height > 0)
            box = read;
    }
    return box;
}

/** The root's painting attributes, which its children inherit, as " name=\"value\"" pairs. */
std::string inheritedAttributes(std::string_view tag)
{
    static constexpr std::array names { "fill", "fill-rule", "fill-opacity", "stroke", "stroke-width",
        "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-opacity", "clip-rule", "opacity" };
    std::string attributes;
    // Attributes the root lacks are left out, so the SVG defaults still apply to them. Opacity is
    // not inherited in SVG, but on the group it fades the whole copy as it did on the root.
    for (const char* name : names)
        if (auto value = attributeValue(tag, name))
            attributes += fmt::format(" {}=\"{}\"", name, *value);
    return attributes;
}

// The shortest text that reads back as the same double, with a '.' whatever the locale, as SVG
// needs.
std::string numberText(double value) { return fmt::format("{}", value); }

} // namespace

std::string svgColorText(std::uint32_t color)
{
    // The top byte, alpha, is dropped: 0x80FF8000 gives "#ff8000".
    return fmt::format("#{:02x}{:02x}{:02x}", (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

std::optional<SvgStartTag> findSvgStartTag(std::string_view svg)
{
    std::size_t at = 0;
    while ((at = svg.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = svg.substr(at);
        if (rest.starts_with("<?")) {
            at = skipPast(svg, at + 2, "?>");
        } else if (rest.starts_with("<!--")) {
            // Tested before "<!", which a comment also starts with; taken for a declaration, it
            // would end at the first '>' inside it.
            at = skipPast(svg, at + 4, "-->");
        } else if (rest.starts_with("<!")) {
            // A DOCTYPE may hold declarations with their own '>' between brackets, so tagEnd finds
            // its end rather than a plain search.
            at = tagEnd(svg, at + 2);
            if (at != std::string_view::npos)
                ++at;
        } else {
            // The character after "<svg" must not continue the name: "<svg>" and "<svg " pass,
            // "<svgx" and "<svg:a" do not. The first real element decides, so an svg nested in
            // another root is not found.
            const bool isSvg = rest.starts_with("<svg") && (rest.size() == 4 || !isNameChar(rest[4]));
            if (!isSvg)
                return std::nullopt;
            const std::size_t end = tagEnd(svg, at + 4);
            if (end == std::string_view::npos)
                return std::nullopt;
            return SvgStartTag { at, end };
        }
        if (at == std::string_view::npos)
            return std::nullopt;
    }
    return std::nullopt;
}

std::string tintSvgFragment(std::string fragment, std::uint32_t color)
{
    const std::string colorText = svgColorText(color);
    // "currentColor" is matched in this exact case, unlike the black tokens below. If the tint is
    // black itself, the next step merely replaces it by the same text.
    replaceAll(fragment, "currentColor", colorText);
    replaceToken(fragment, "#000000", colorText, true);
    replaceToken(fragment, "#000", colorText, true);
    replaceToken(fragment, "black", colorText, false);
    return fragment;
}

std::string tintedSvgText(std::string svg, std::uint32_t color)
{
    if (auto tag = findSvgStartTag(svg)) {
        // The leading white space is part of the match, which keeps "stroke-width" intact. Only
        // the root tag is passed through, so widths and heights of inner shapes stay.
        static const std::regex sizeAttribute(R"re(\s+(width|height)="[^"]*")re");
        const std::string tagText = svg.substr(tag->begin, tag->end - tag->begin);
        svg.replace(tag->begin, tag->end - tag->begin, std::regex_replace(tagText, sizeAttribute, ""));
    }
    // Literal black is kept here; only tintSvgFragment recolours it.
    replaceAll(svg, "currentColor", svgColorText(color));
    return svg;
}

namespace {

/**
 * Icons rasterised so far, by file, colours and size. Pages rebuild their rows
 * and strips often (the sidebar's ref tree with every new snapshot), and
 * reading and rasterising an icon costs far more than drawing it: each one is
 * made once. The assets do not change while the application runs; an icon
 * that could not be read is not kept.
 */
class IconCache {
public:
    enum class Kind { Tinted, Mirrored };

    template<typename Make>
    Image get(Kind kind, const std::filesystem::path& file, std::uint32_t color, std::uint32_t secondColor, int size,
        Make make)
    {
        // The full colours are in the key, so two tints differing only in alpha make two entries
        // with the same pixels.
        Key key { kind, file.native(), color, secondColor, size };
        {
            std::lock_guard lock(m_mutex);
            if (auto found = m_icons.find(key); found != m_icons.end())
                return found->second;
        }
        // Runs without the lock, so a slow icon does not hold up other threads. Two threads may
        // then make the same icon at once; emplace keeps the first, and each caller gets its own
        // valid result.
        Image made = make();
        if (made.isValid()) {
            std::lock_guard lock(m_mutex);
            m_icons.emplace(std::move(key), made);
        }
        return made;
    }

    bool contains(Kind kind, const std::filesystem::path& file, std::uint32_t color, std::uint32_t secondColor, int size)
    {
        std::lock_guard lock(m_mutex);
        return m_icons.contains(Key { kind, file.native(), color, secondColor, size });
    }

private:
    using Key = std::tuple<Kind, std::string, std::uint32_t, std::uint32_t, int>;
    std::mutex m_mutex;
    // Guarded by m_mutex. Entries are never removed, so it grows with each new combination of
    // file, colours and size.
    std::map<Key, Image> m_icons;
};

Image makeMirroredSvgIcon(const std::filesystem::path& file, std::uint32_t color, std::uint32_t mirroredColor,
    int size)
{
    std::optional<std::string> svg = readFile(file);
    if (!svg || svg->size() <= 5)
        return {};
    const std::optional<SvgStartTag> tag = findSvgStartTag(*svg);
    // The last "</svg>" closes the root, so those of nested svg elements stay in the body.
    const std::size_t close = svg->rfind("</svg>");
    // Requiring the closing tag to lie behind the start tag also keeps the length subtraction
    // below from wrapping around. A self-closing root without "</svg>" ends here too.
    if (!tag || close == std::string::npos || close <= tag->end)
        return {};
    // A view into *svg, which must stay unchanged while the view is in use.
    const std::string_view tagText = std::string_view(*svg).substr(tag->begin, tag->end - tag->begin);
    const std::string body = svg->substr(tag->end + 1, close - tag->end - 1);
    const ViewBox box = viewBoxOf(tagText);
    // Groups take the root's painting attributes, so an icon that sets its
    // fill or stroke on the root keeps them (and their tint) in both copies.
    const std::string group = "<g" + inheritedAttributes(tagText);
    // The mirrored group comes second and so is painted on top. `group` has no '>' yet, so the
    // second copy can add its transform. Flipping maps X to 2x + width - X, which keeps the
    // picture inside its box: with box 0 0 24 24, a point at 4 lands at 20.
    const std::string document = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"{} {} {} {}\">{}>{}</g>"
        "{} transform=\"translate({},0) scale(-1,1)\">{}</g></svg>",
        numberText(box.x), numberText(box.y), numberText(box.width), numberText(box.height),
        tintSvgFragment(group, color), tintSvgFragment(body, color), tintSvgFragment(group, mirroredColor),
        numberText(2 * box.x + box.width), tintSvgFragment(body, mirroredColor));
    return Image::fromSvgData(document.data(), document.size(), size, size);
}


IconCache& iconCache()
{
    // Made on first use; the language makes that initialisation thread-safe, so worker threads may
    // be the first to call.
    static IconCache cache;
    return cache;
}

} // namespace

Image loadTintedSvgIcon(const std::filesystem::path& file, std::uint32_t color, int size)
{
    // Keyed by the drawing size, though the pixels are twice that: size 16 is rasterised at 32 x
    // 32. The second colour is unused and fixed at 0.
    return iconCache().get(IconCache::Kind::Tinted, file, color, 0, size, [&]() -> Image {
        std::optional<std::string> svg = readFile(file);
        if (!svg)
            return {};
        const std::string tinted = tintedSvgText(std::move(*svg), color);
        return Image::fromSvgData(tinted.data(), tinted.size(), 2 * size, 2 * size);
    });
}

bool isTintedSvgIconCached(const std::filesystem::path& file, std::uint32_t color, int size)
{
    // Must build the same key as loadTintedSvgIcon, including the 0, or it would report icons as
    // absent that are held.
    return iconCache().contains(IconCache::Kind::Tinted, file, color, 0, size);
}

Image loadMirroredSvgIcon(const std::filesystem::path& file, std::uint32_t color, std::uint32_t mirroredColor,
    int size)
{
    return iconCache().get(IconCache::Kind::Mirrored, file, color, mirroredColor, size,
        [&] { return makeMirroredSvgIcon(file, color, mirroredColor, size); });
}

} // namespace vantor::desktop
