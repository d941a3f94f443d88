#pragma once

// Test helper: makes fontconfig see only the fonts the build copies into the
// assets folder, so text tests measure the same fonts on every machine.
// Call usePrivateFontConfig() before the first font manager is made; a test of
// CJK text holds a SystemCjkFonts while it runs.

#include "tests/support/scopedEnvironment.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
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

/** How many SystemScriptFonts live: while one does, it lists the system's Hebrew, Arabic, Devanagari and emoji fonts. */
inline int& scriptFontsWanted()
{
    static int wanted = 0;
    return wanted;
}

/** Where the system's configuration finds some families, and where it keeps its caches. */
struct SystemFolders {
    std::vector<std::string> fonts;
    std::vector<std::string> caches;
};

inline SystemFolders systemFolders(const std::vector<std::string>& families, const char* package)
{
    vantor::testing::ScopedEnvironment system;
    system.unset("FONTCONFIG_FILE");
    SystemFolders found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        throw std::runtime_error("cannot load the system's fontconfig configuration");
    for (const std::string& wanted : families) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wanted.c_str()));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        bool matched = false;
        for (int i = 0; match && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
            if (std::string_view(reinterpret_cast<const char*>(family)) == wanted
                && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                const std::string folder = std::filesystem::path(reinterpret_cast<const char*>(file)).parent_path().string();
                if (std::find(found.fonts.begin(), found.fonts.end(), folder) == found.fonts.end())
                    found.fonts.push_back(folder);
                matched = true;
            }
        }
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        if (!matched) {
            FcConfigDestroy(config);
            throw std::runtime_error("no \"" + wanted + "\" among the system's fonts: install " + package);
        }
    }
    if (FcStrList* caches = FcConfigGetCacheDirs(config)) {
        while (FcChar8* cache = FcStrListNext(caches))
            found.caches.emplace_back(reinterpret_cast<const char*>(cache));
        FcStrListDone(caches);
    }
    FcConfigDestroy(config);
    return found;
}

inline SystemFolders systemCjkFolders() { return systemFolders({ "Noto Sans CJK SC" }, "fonts-noto-cjk"); }

inline SystemFolders systemScriptFolders()
{
    return systemFolders({ "Noto Sans Hebrew", "Noto Sans Arabic", "Noto Sans Devanagari", "Noto Color Emoji" },
        "fonts-noto-core and fonts-noto-color-emoji");
}

} // namespace detail

/**
 * A fontconfig file listing only the assets folder; while a `SystemCjkFonts`
 * or a `SystemScriptFonts` lives, one that lists the folders of those system
 * fonts as well.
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
    const bool cjk = detail::cjkFontsWanted() > 0;
    const bool scripts = detail::scriptFontsWanted() > 0;
    if (!cjk && !scripts)
        return folder / "fonts.conf";
    // The system's caches are read, not written: its fonts are not scanned again.
    const auto write = [](const std::string& name, const std::vector<detail::SystemFolders>& systems) {
        std::ofstream conf(folder / name);
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << assetsDir().string() << "</dir>\n";
        for (const detail::SystemFolders& system : systems) {
            for (const std::string& fonts : system.fonts)
                conf << "  <dir>" << fonts << "</dir>\n";
        }
        conf << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n";
        for (const std::string& cache : systems.front().caches)
            conf << "  <cachedir>" << cache << "</cachedir>\n";
        conf << "</fontconfig>\n";
        return folder / name;
    };
    if (cjk && scripts) {
        static const std::filesystem::path both
            = write("fonts-cjk-scripts.conf", { detail::systemCjkFolders(), detail::systemScriptFolders() });
        return both;
    }
    if (scripts) {
        static const std::filesystem::path withScripts = write("fonts-scripts.conf", { detail::systemScriptFolders() });
        return withScripts;
    }
    static const std::filesystem::path withCjk = write("fonts-cjk.conf", { detail::systemCjkFolders() });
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

/**
 * The same for the fonts the client installs for Hebrew, Arabic and
 * Devanagari (fonts-noto-core) and for colour emoji (fonts-noto-color-emoji),
 * for tests of right-to-left and complex scripts.
 */
class SystemScriptFonts {
public:
    SystemScriptFonts()
    {
        ++detail::scriptFontsWanted();
        m_environment.set("FONTCONFIG_FILE", privateFontConfigFile().string());
    }
    ~SystemScriptFonts() { --detail::scriptFontsWanted(); }
    SystemScriptFonts(const SystemScriptFonts&) = delete;
    SystemScriptFonts& operator=(const SystemScriptFonts&) = delete;

private:
    vantor::testing::ScopedEnvironment m_environment;
};

} // namespace vantor::test
