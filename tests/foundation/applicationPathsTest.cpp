/*
 * Checks how the data folder, the home folder and the program's own path are resolved. The first
 * two depend on environment variables, so the tests change those through a ScopedEnvironment and
 * compare the results with fixed paths or with the password database, read here independently.
 */
#include "foundation/applicationPaths.h"
#include "tests/support/scopedEnvironment.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

using namespace vantor;

namespace {

// A null value removes the variable, while "" leaves it set but empty, so a table row can tell the
// two apart.
void setOrUnset(vantor::testing::ScopedEnvironment& environment, const char* name, const char* value)
{
    if (value)
        environment.set(name, value);
    else
        environment.unset(name);
}

std::filesystem::path passwordHome()
{
    passwd* entry = getpwuid(getuid());
    // A user without an entry gives an empty path instead of a null dereference.
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

} // namespace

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
    vantor::testing::ScopedEnvironment environment;
    for (const auto& c : cases) {
        // Both variables are written for every row, so no value carries over from the row before.
        setOrUnset(environment, "XDG_DATA_HOME", c.xdgDataHome);
        setOrUnset(environment, "HOME", c.home);
        EXPECT_EQ(applicationDataDirectory(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " HOME=" << c.home;
    }
}

TEST(ApplicationPaths, HomeFromEnvironmentThenPasswordDatabase)
{
    vantor::testing::ScopedEnvironment environment("HOME", "/h/bob");
    EXPECT_EQ(homeDirectory(), "/h/bob");
    environment.set("HOME", "");
    EXPECT_EQ(homeDirectory(), passwordHome());
    environment.unset("HOME");
    EXPECT_EQ(homeDirectory(), passwordHome());
}

TEST(ApplicationPaths, ExecutableIsThisTestProgram)
{
    auto path = executablePath();
    EXPECT_TRUE(path.is_absolute());
    // Renaming the test binary breaks this expectation.
    EXPECT_EQ(path.filename(), "foundation_tests");
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}
