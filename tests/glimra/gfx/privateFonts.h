#pragma once

// Test helper: makes fontconfig see only the fonts the build copies into the
// assets folder, so text tests measure the same fonts on every machine.
// Call usePrivateFontConfig() before the first font manager is made.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace vantor::test {

/** The folder named by VANTOR_ASSETS_DIR, which every test gets. */
inline std::filesystem::path assetsDir()
{
    const char* dir = std::getenv("VANTOR_ASSETS_DIR");
    if (!dir || !*dir)
        throw std::runtime_error("VANTOR_ASSETS_DIR is not set");
    return dir;
}

inline std::string assetPath(const std::string& name) { return (assetsDir() / name).string(); }

/** Writes a fontconfig file listing only the assets folder and sets FONTCONFIG_FILE to it. */
inline void usePrivateFontConfig()
{
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("vantor-fonts-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "cache");
        std::ofstream conf(dir / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << assetsDir().string() << "</dir>\n"
             << "  <cachedir>" << (dir / "cache").string() << "</cachedir>\n"
             << "</fontconfig>\n";
        return dir;
    }();
    static const struct Cleanup {
        ~Cleanup()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup;
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
}

} // namespace vantor::test
