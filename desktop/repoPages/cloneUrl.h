#pragma once

// What the clone page reads out of a typed clone URL.

#include <string>

namespace vantor::desktop {

/** Starts with "https://", "http://", "git://", "ssh://" or "git@" and has more after it; case-sensitive, not trimmed. */
bool isGitUrl(const std::string& text);

/** "Clone " and the URL's last "/" component without ".git"; the whole URL when that is empty. */
std::string cloneTaskTitle(const std::string& url);

/** A URL with the user information taken out, and what it held, percent-decoded. */
struct UrlCredentials {
    std::string url;
    std::string username;
    std::string password;
};

/**
 * Takes "user:password@" out of a "scheme://" URL (only before the first
 * slash after "://"). Anything else, scp-like addresses among them, comes
 * back unchanged with empty credentials. A user name alone ("user@host") is
 * user information too.
 */
UrlCredentials splitUrlCredentials(const std::string& url);

/** "%XX" sequences become their bytes; a malformed sequence stays as it is. */
std::string percentDecode(const std::string& text);

} // namespace vantor::desktop
