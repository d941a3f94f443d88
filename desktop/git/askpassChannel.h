#pragma once

#include "desktop/git/gitCredentials.h"

#include <filesystem>

namespace vantor::desktop {

/**
 * The private file through which the askpass helper reads the credentials of
 * one git run: a 0600 file in a fresh 0700 folder (in $XDG_RUNTIME_DIR when
 * set, else the temporary folder). Only its path travels in git's
 * environment, so hooks, filters and remote helpers that git starts see no
 * secret. Destroying the channel removes the file and the folder.
 */
class AskpassChannel {
public:
    /** Throws std::system_error when the folder or the file cannot be made. */
    explicit AskpassChannel(const GitCredentials& credentials);
    ~AskpassChannel();
    AskpassChannel(AskpassChannel&& other) noexcept;
    AskpassChannel& operator=(AskpassChannel&&) = delete;
    AskpassChannel(const AskpassChannel&) = delete;
    AskpassChannel& operator=(const AskpassChannel&) = delete;

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};

/** "vantor-askpass" next to the running executable; empty when our own path is unknown. */
std::filesystem::path askpassHelperPath();

} // namespace vantor::desktop
