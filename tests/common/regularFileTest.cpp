#include "common/regularFile.h"

#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using vantor::RegularFileError;

TEST(RegularFile, ReadsOnlyARegularFileWithinTheLimit)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path folder = sandbox.root();
    std::ofstream(folder / "small") << "twelve bytes";
    std::ofstream(folder / "big") << std::string(13, 'x');
    fs::create_symlink(folder / "small", folder / "link");
    fs::create_directories(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0); // a reader waiting for a writer would hang here

    auto small = vantor::readRegularFile(folder / "small", 12);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(*small, "twelve bytes");
    auto linked = vantor::readRegularFile(folder / "link", 12);
    ASSERT_TRUE(linked.has_value()) << "links are followed";
    EXPECT_EQ(*linked, "twelve bytes");

    struct Case {
        const char* name;
        RegularFileError::Kind kind;
    };
    const Case cases[] = {
        { "big", RegularFileError::tooLarge },
        { "fifo", RegularFileError::notRegular },
        { "folder", RegularFileError::notRegular },
        { "missing", RegularFileError::system },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = vantor::readRegularFile(folder / c.name, 12);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, c.kind);
    }
    EXPECT_EQ(vantor::readRegularFile(folder / "missing", 12).error().number, ENOENT);
}
