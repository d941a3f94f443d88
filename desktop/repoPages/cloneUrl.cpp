/*
 * Recognises clone URLs by prefix, derives a task title from one, and separates the user
 * information from the address. The splitting works on the raw text and decodes the name and
 * password only afterwards, so an encoded ':' or '@' cannot be taken for a separator.
 */
#include "desktop/repoPages/cloneUrl.h"

#include <array>
#include <string_view>

namespace vantor::desktop {

bool isGitUrl(const std::string& text)
{
    static constexpr std::array<std::string_view, 5> prefixes = { "https://", "http://", "git://", "ssh://", "git@" };
    for (std::string_view prefix : prefixes) {
        if (text.size() > prefix.size() && text.starts_with(prefix))
            return true;
    }
    return false;
}

std::string cloneTaskTitle(const std::string& url)
{
    const auto slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (name.ends_with(".git"))
        name.resize(name.size() - 4);
    // A URL ending in '/' leaves no name, so the title shows it whole.
    return "Clone " + (name.empty() ? url : name);
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentDecode(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "a%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += char(high * 16 + low);
                // With the loop's own step this passes the whole sequence, so decoded bytes are
                // not decoded again: "%2541" gives "%41", not "A".
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

UrlCredentials splitUrlCredentials(const std::string& url)
{
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return { url, {}, {} };
    const auto start = scheme + 3;
    const auto slash = url.find('/', start);
    // The last '@' before the path ends the user information: a password may hold a raw '@'.
    const auto at = url.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at == std::string::npos || at < start)
        return { url, {}, {} };
    const std::string userInfo = url.substr(start, at - start);
    const auto colon = userInfo.find(':');
    UrlCredentials result;
    result.url = url.substr(0, start) + url.substr(at + 1);
    // Without a colon the count is npos, and all of the user information becomes the name.
    result.username = percentDecode(userInfo.substr(0, colon));
    if (colon != std::string::npos)
        result.password = percentDecode(userInfo.substr(colon + 1));
    return result;
}

} // namespace vantor::desktop
