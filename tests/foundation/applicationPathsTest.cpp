#include "foundation/applicationPaths.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

using namespace vantor;

namespace {

void setOrUnset(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

std::filesystem::path passwordHome()
{
    passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

} // namespace

// Each test runs in its own process, so changing the environment is safe.

TEST(ApplicationPaths, DataFolderFollowsXdgThenHome)
{
    struct Case { const char* xdgDataHome; const char* home; std::filesystem::path expected; };
    const Case cases[] = {
        {"/x/data", "/h/ann", "/x/data/vantor"},
        {"", "/h/ann", "/h/ann/.local/share/vantor"},          // empty counts as unset
        {"relative/data", "/h/ann", "/h/ann/.local/share/vantor"}, // relative is invalid
        {nullptr, "/h/ann", "/h/ann/.local/share/vantor"},
        {nullptr, "", passwordHome() / ".local/share/vantor"}, // HOME empty: the password database
    };
    for (const auto& c : cases) {
        setOrUnset("XDG_DATA_HOME", c.xdgDataHome);
        setOrUnset("HOME", c.home);
        EXPECT_EQ(applicationDataDirectory(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " HOME=" << c.home;
    }
}

TEST(ApplicationPaths, HomeFromEnvironmentThenPasswordDatabase)
{
    setenv("HOME", "/h/bob", 1);
    EXPECT_EQ(homeDirectory(), "/h/bob");
    setenv("HOME", "", 1);
    EXPECT_EQ(homeDirectory(), passwordHome());
    unsetenv("HOME");
    EXPECT_EQ(homeDirectory(), passwordHome());
}

TEST(ApplicationPaths, ExecutableIsThisTestProgram)
{
    auto path = executablePath();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "foundation_tests");
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}
