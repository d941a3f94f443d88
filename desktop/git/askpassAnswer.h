#pragma once

// What the askpass helper answers git. Kept free of everything but the
// standard library: the helper is a program of its own.

#include "desktop/git/gitCredentials.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantor::desktop {

/** The scheme, host and port of a URL, lower-cased, the port filled in for http and https. */
struct UrlOrigin {
    std::string scheme;
    std::string host;
    std::string port; // empty when neither written nor known for the scheme
    std::string userInfo; // what stands before the host's '@'; may be empty

    bool sameServer(const UrlOrigin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

/** "scheme://[user[:password]@]host[:port][/...]"; nothing for scp-like addresses and paths. */
std::optional<UrlOrigin> parseUrlOrigin(std::string_view url);

/**
 * The answer to git's prompt "Username for 'URL': " or "Password for 'URL': "
 * when URL names the scheme, host and port `credentials` were entered for
 * (and, for a password, no other user than theirs); nothing for any other
 * prompt, so a redirect or a submodule on another server learns nothing.
 * ssh-add's "Enter passphrase for KEY: " is answered with the password when
 * `credentials` name exactly that key file as their url and hold no user name.
 */
std::optional<std::string> askpassAnswer(std::string_view prompt, const GitCredentials& credentials);

/** The credentials as the helper's channel file holds them: three fields, each ended by a NUL byte. */
std::string encodeAskpassCredentials(const GitCredentials& credentials);
std::optional<GitCredentials> decodeAskpassCredentials(std::string_view text);

} // namespace vantor::desktop
