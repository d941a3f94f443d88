#pragma once

#include <string>

namespace vantor::desktop {

/**
 * What the user entered for one remote: git is given the user name and the
 * password only when it asks for them for `url`'s scheme, host and port
 * (see askpassAnswer). Empty as a whole on a first attempt.
 */
struct GitCredentials {
    std::string url; // the remote the credentials were entered for
    std::string userName;
    std::string password;

    bool empty() const { return userName.empty() && password.empty(); }
};

} // namespace vantor::desktop
