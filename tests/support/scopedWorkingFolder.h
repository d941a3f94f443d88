#pragma once

#include <filesystem>
#include <system_error>

namespace vantor::testing {

/**
 * Makes `folder` this process's working folder and restores the earlier one
 * at the end of the scope, so that later tests of the same process (and the
 * sandbox removing its folder) are not left in a folder that is gone.
 */
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::filesystem::path& folder)
        : m_saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
    ~ScopedWorkingFolder()
    {
        std::error_code ignored; // nothing better to do in a destructor when the old folder is gone
        std::filesystem::current_path(m_saved, ignored);
    }

private:
    std::filesystem::path m_saved;
};

} // namespace vantor::testing
