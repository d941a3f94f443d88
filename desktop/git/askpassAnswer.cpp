#include "desktop/git/askpassAnswer.h"

#include <algorithm>
#include <array>

namespace vantor::desktop {

namespace {

std::string lowerCase(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return lowered;
}

bool isSchemeCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-'
        || c == '.';
}

std::string defaultPort(std::string_view scheme)
{
    if (scheme == "http")
        return "80";
    if (scheme == "https")
        return "443";
    return {};
}

/** Splits "host:port" and "[v6]:port"; the port stays empty when none is written. */
void splitHostAndPort(std::string_view hostPort, UrlOrigin& origin)
{
    std::size_t colon = hostPort.rfind(':');
    if (colon != std::string_view::npos && hostPort.find(']', colon) == std::string_view::npos) {
        origin.host = lowerCase(hostPort.substr(0, colon));
        origin.port = std::string(hostPort.substr(colon + 1));
    } else {
        origin.host = lowerCase(hostPort);
    }
}

} // namespace

std::optional<UrlOrigin> parseUrlOrigin(std::string_view url)
{
    std::size_t separator = url.find("://");
    if (separator == 0 || separator == std::string_view::npos
        || !std::all_of(url.begin(), url.begin() + separator, isSchemeCharacter))
        return std::nullopt;
    UrlOrigin origin;
    origin.scheme = lowerCase(url.substr(0, separator));
    std::string_view authority = url.substr(separator + 3);
    authority = authority.substr(0, authority.find('/'));
    // A password may hold '@', '?' or '#': the host begins after the last '@'.
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        origin.userInfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    authority = authority.substr(0, authority.find_first_of("?#"));
    if (authority.empty())
        return std::nullopt;
    splitHostAndPort(authority, origin);
    if (origin.host.empty())
        return std::nullopt;
    if (origin.port.empty())
        origin.port = defaultPort(origin.scheme);
    return origin;
}

std::optional<std::string> askpassAnswer(std::string_view prompt, const GitCredentials& credentials)
{
    // ssh-add asks "Enter passphrase for KEY: " ("KEY (will confirm each use): " with -c); the
    // channel of a key load names the key file as its url and holds no user name. Its retry
    // prompt, "Bad passphrase, try again for KEY: ", stays unanswered: a wrong passphrase
    // then fails once instead of being offered for ever.
    constexpr std::string_view passphraseQuestion = "Enter passphrase for ";
    if (prompt.starts_with(passphraseQuestion)) {
        std::string_view key = prompt.substr(passphraseQuestion.size());
        const bool forThisKey = key == credentials.url + ": " || key == credentials.url + " (will confirm each use): ";
        if (credentials.url.empty() || !credentials.userName.empty() || !forThisKey)
            return std::nullopt;
        return credentials.password;
    }
    // git asks "Username for 'https://host': " and "Password for 'https://user@host': ".
    constexpr std::string_view userQuestion = "Username for '";
    constexpr std::string_view passwordQuestion = "Password for '";
    constexpr std::string_view ending = "': ";
    bool asksUser = prompt.starts_with(userQuestion);
    if ((!asksUser && !prompt.starts_with(passwordQuestion)) || !prompt.ends_with(ending))
        return std::nullopt;
    std::string_view described = prompt.substr(userQuestion.size());
    described.remove_suffix(ending.size());

    auto asked = parseUrlOrigin(described);
    auto entered = parseUrlOrigin(credentials.url);
    if (!asked || !entered || !asked->sameServer(*entered))
        return std::nullopt;
    if (asksUser)
        return credentials.userName;
    if (!asked->userInfo.empty() && asked->userInfo != credentials.userName)
        return std::nullopt; // the URL names another account on the same server
    return credentials.password;
}

std::string encodeAskpassCredentials(const GitCredentials& credentials)
{
    std::string text;
    for (const std::string* field : { &credentials.url, &credentials.userName, &credentials.password }) {
        text += *field;
        text.push_back('\0');
    }
    return text;
}

std::optional<GitCredentials> decodeAskpassCredentials(std::string_view text)
{
    std::array<std::string, 3> fields;
    for (std::string& field : fields) {
        std::size_t end = text.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        field = std::string(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (!text.empty())
        return std::nullopt;
    return GitCredentials { std::move(fields[0]), std::move(fields[1]), std::move(fields[2]) };
}

} // namespace vantor::desktop
