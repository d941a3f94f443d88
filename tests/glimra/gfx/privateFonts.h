#pragma once

// Test helper: makes fontconfig see only the fonts the build copies into the
// assets folder, so text tests measure the same fonts on every machine.
// Call usePrivateFontConfig() before the first font manager is made; a test of
// CJK text holds a SystemCjkFonts while it runs.

#include "tests/support/scopedEnvironment.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

namespace detail {

/** How many SystemCjkFonts live: while one does, the private configuration lists the system's CJK fonts. */
inline int& cjkFontsWanted()
{
    static int wanted = 0;
    return wanted;
}

/** Where the system's configuration finds "Noto Sans CJK SC", and where it keeps its caches. */
struct SystemCjkFolders {
    std::string fonts;
    std::vector<std::string> caches;
};

inline SystemCjkFolders systemCjkFolders()
{
    vantor::testing::ScopedEnvironment system;
    system.unset("FONTCONFIG_FILE");
    SystemCjkFolders found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        throw std::runtime_error("cannot load the system's fontconfig configuration");
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK SC"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    for (int i = 0; match && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (std::string_view(reinterpret_cast<const char*>(family)) == "Noto Sans CJK SC"
            && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            found.fonts = std::filesystem::path(reinterpret_cast<const char*>(file)).parent_path().string();
    }
    if (FcStrList* caches = FcConfigGetCacheDirs(config)) {
        while (FcChar8* cache = FcStrListNext(caches))
            found.caches.emplace_back(reinterpret_cast<const char*>(cache));
        FcStrListDone(caches);
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    if (found.fonts.empty())
        throw std::runtime_error("no \"Noto Sans CJK SC\" among the system's fonts: install fonts-noto-cjk");
    return found;
}

} // namespace detail

/**
 * A fontconfig file listing only the assets folder; while a `SystemCjkFonts`
 * lives, one that lists the folder of the system's CJK fonts as well.
 */
inline std::filesystem::path privateFontConfigFile()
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
    if (detail::cjkFontsWanted() == 0)
        return folder / "fonts.conf";
    // The system's caches are read, not written: its CJK fonts are not scanned again.
    static const std::filesystem::path withCjk = [] {
        const detail::SystemCjkFolders system = detail::systemCjkFolders();
        std::ofstream conf(folder / "fonts-cjk.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << assetsDir().string() << "</dir>\n"
             << "  <dir>" << system.fonts << "</dir>\n"
             << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n";
        for (const std::string& cache : system.caches)
            conf << "  <cachedir>" << cache << "</cachedir>\n";
        conf << "</fontconfig>\n";
        return folder / "fonts-cjk.conf";
    }();
    return withCjk;
}

/** Sets FONTCONFIG_FILE to the private configuration. */
inline void usePrivateFontConfig() { setenv("FONTCONFIG_FILE", privateFontConfigFile().c_str(), 1); }

/**
 * While it lives, the private configuration also holds the CJK fonts the
 * client installs (fonts-noto-cjk), for tests of Chinese, Japanese and Korean
 * text. Make it before the fixture's application, whose font manager reads the
 * configuration once: a test fixture takes it as its first base class. It puts
 * FONTCONFIG_FILE back as it found it.
 */
class SystemCjkFonts {
public:
    SystemCjkFonts()
    {
        ++detail::cjkFontsWanted();
        m_environment.set("FONTCONFIG_FILE", privateFontConfigFile().string());
    }
    ~SystemCjkFonts() { --detail::cjkFontsWanted(); }
    SystemCjkFonts(const SystemCjkFonts&) = delete;
    SystemCjkFonts& operator=(const SystemCjkFonts&) = delete;

private:
    vantor::testing::ScopedEnvironment m_environment;
};

} // namespace vantor::test
