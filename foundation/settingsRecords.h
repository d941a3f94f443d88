#pragma once

#include <optional>
#include <string>

// The rows of the settings database, one struct per table, fields in column
// order and named after their columns. `id` fields are assigned by the database:
// writes ignore them, reads fill them in.

namespace vantor {

struct Setting { // settings
    std::string key;
    std::string value;
};

struct GitInstallation { // git_installations; path is unique
    std::optional<int> id;
    std::string path;
    std::string version;
    bool is_primary = false;
};

struct GitConfig { // git_config
    std::string key;
    std::string value;
};

struct SshKey { // ssh_keys; path is unique
    std::optional<int> id;
    std::string path;
    bool loaded_in_agent = false;
    std::string key_type;
    std::string fingerprint;
    std::string hosts;
};

struct ProbeMetadata { // probe_metadata
    std::string key;
    std::string value;
};

struct RecentRepository { // recent_repositories
    std::optional<int> id;
    std::string name;
    std::string remote;
    std::string local_path;
    std::string last_opened;
};

/**
 * What two recent-repository rows of one folder share: `localPath` lexically
 * normal, without a trailing '/'. Letter case is kept, and the file system is
 * never asked (a row may name a folder on a share that does not answer).
 */
std::string recentRepositoryKey(const std::string& localPath);

struct HostingAccount { // hosting_accounts; host is unique
    std::optional<int> id;
    std::string host;
    std::string username;
    std::string credential;
    std::string scopes;
    std::string expires_at;
    std::string description;
};

struct KeyBindingRecord { // key_bindings
    std::string command_id;
    std::string shortcut;
};

} // namespace vantor
