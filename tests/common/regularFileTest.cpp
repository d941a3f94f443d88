/*
 * Exercises reading, writing and creating through calls that accept regular files only, using real
 * plain files, links, folders and FIFOs. Each test that touches the disk makes its entries in a
 * GitSandbox of its own, so the tests share no state and need no order. The tables name entries by
 * file name, and a row works only if the setup above it made that entry or left it out on purpose.
 * Refusals are checked through RegularFileError: its kind, then the type, errno or limit that goes
 * with it.
 */
#include "common/regularFile.h"

#include "tests/support/gitSandbox.h"
#include "tests/support/threadAllocations.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;
using vantor::RegularFileError;

TEST(RegularFile, ReadsOnlyARegularFileWithinTheLimit)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path folder = sandbox.root();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(folder / "small") << "twelve bytes";
    // One byte over the limit of 12, while "small" is exactly 12: the limit itself still passes.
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
        fs::file_type type = fs::file_type::none; // what a reader that refused says stands there
    };
    // Rows without a type expect none: a file that is too large is not refused for its type, and a
    // missing one has none to report.
    const Case cases[] = {
        { "big", RegularFileError::tooLarge },
        { "fifo", RegularFileError::notRegular, fs::file_type::fifo },
        { "folder", RegularFileError::notRegular, fs::file_type::directory },
        { "missing", RegularFileError::system },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = vantor::readRegularFile(folder / c.name, 12);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, c.kind);
        EXPECT_EQ(read.error().type, c.type);
    }
    // A system failure carries the errno in number.
    EXPECT_EQ(vantor::readRegularFile(folder / "missing", 12).error().number, ENOENT);
}

// A file over the limit is refused from the size of what was opened, before
// a byte of it is read: a sparse 2 GiB file costs next to no memory to
// refuse. One within the limit is read into memory of its own size.
TEST(RegularFile, RefusesAFileOverTheLimitBeforeReadingIt)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path huge = sandbox.root() / "huge";
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // The cast comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit
        // int holds.
        ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0) << "a hole: no disk is used";
        ::close(fd);
    }
    constexpr std::size_t limit = 256 * 1024 * 1024;
    {
        vantor::testing::ThreadAllocationCount counted;
        auto read = vantor::readRegularFile(huge, limit);
        // Taken right after the call, so that nothing the assertions allocate on this thread is
        // counted.
        const std::size_t held = counted.bytes();
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, RegularFileError::tooLarge);
        EXPECT_EQ(read.error().limit, limit);
        EXPECT_LT(held, std::size_t(64 * 1024)) << "bytes allocated to refuse it";
    }

    const std::string megabyte(1 << 20, 'x');
    std::ofstream(sandbox.root() / "within", std::ios::binary) << megabyte;
    vantor::testing::ThreadAllocationCount counted;
    auto read = vantor::readRegularFile(sandbox.root() / "within", limit);
    const std::size_t held = counted.bytes();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, megabyte);
    // Growing by doubling would hold a 512 KiB and a 1 MiB buffer at once while copying, well over
    // this bound of 1114112 bytes; a buffer sized by the limit would break it too.
    EXPECT_LT(held, megabyte.size() + 64 * 1024) << "the text grew piece by piece";
}

TEST(RegularFile, SaysWhyInWords)
{
    struct Case {
        RegularFileError error;
        const char* words;
    };
    // The braces fill kind, number, type and limit in that order. A limit is worded in the largest
    // unit that divides it evenly: 65536 is no whole MiB but is 64 KiB, and 1500 is neither, so it
    // stays in bytes.
    const Case cases[] = {
        { { RegularFileError::system, ENOENT }, "No such file or directory" },
        { { RegularFileError::notRegular, 0, fs::file_type::fifo }, "a FIFO, not a regular file" },
        { { RegularFileError::notRegular, 0, fs::file_type::directory }, "a folder, not a regular file" },
        { { RegularFileError::tooLarge, 0, fs::file_type::none, 256 * 1024 * 1024 }, "larger than 256 MiB" },
        { { RegularFileError::tooLarge, 0, fs::file_type::none, 64 * 1024 }, "larger than 64 KiB" },
        { { RegularFileError::tooLarge, 0, fs::file_type::none, 1500 }, "larger than 1500 bytes" },
        { { RegularFileError::taken, 0, fs::file_type::regular }, "a regular file is already there" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vantor::regularFileErrorText(c.error), c.words);
}

// A write goes into a regular file only: a FIFO would hold the writer until
// someone reads, and a link would carry the bytes out of the folder.
TEST(RegularFile, WritesOnlyIntoARegularFileThatIsNoLink)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path folder = sandbox.root();
    // Longer than "written" on purpose: without truncation the old text from its eighth byte on
    // would remain after the new.
    std::ofstream(folder / "longer") << "a longer text than the new one";
    std::ofstream(folder / "target") << "kept";
    fs::create_symlink(folder / "target", folder / "link");
    fs::create_directories(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);

    for (const char* name : { "longer", "new" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(vantor::writeRegularFile(folder / name, "written").has_value());
        // The fallback "?" turns a failed read into a plain mismatch.
        EXPECT_EQ(vantor::readRegularFile(folder / name, 100).value_or("?"), "written") << "replaced whole";
    }

    struct Case {
        const char* name;
        RegularFileError::Kind kind;
        fs::file_type type;
    };
    // The link is reported as a symlink, not as the regular file it points to.
    const Case cases[] = {
        { "fifo", RegularFileError::notRegular, fs::file_type::fifo },
        { "link", RegularFileError::notRegular, fs::file_type::symlink },
        { "folder", RegularFileError::system, fs::file_type::none }, // EISDIR from open itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs on a thread of its own so that an open blocked on the FIFO shows up as a timeout.
        auto attempt = std::async(std::launch::async, [&] { return vantor::writeRegularFile(folder / c.name, "written"); });
        if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the writer waited for a reader";
            // Opening the read end releases a writer blocked in open. Without it both wait() and
            // the destructor of the future, which waits for an async task, would hang.
            const int reader = ::open((folder / c.name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // lets it go
            attempt.wait();
            ::close(reader);
        }
        auto written = attempt.get();
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().kind, c.kind);
        EXPECT_EQ(written.error().type, c.type);
    }
    EXPECT_EQ(vantor::readRegularFile(folder / "target", 100).value_or("?"), "kept") << "nothing went through the link";
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));

    // A FIFO that has a reader is refused as well, and the reader gets nothing.
    const int reader = ::open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // With a reader present, opening the FIFO for writing would succeed at once, so the refusal
    // has to come from its type and not from a failed open.
    ASSERT_GE(reader, 0);
    auto written = vantor::writeRegularFile(folder / "fifo", "written");
    char byte = 0;
    // 0 means no writer and no data, -1 that a writer still has it open; 1 would be a byte that
    // got through.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    // Asserted only after the reader is closed, since a failed assertion leaves the test at once.
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().type, fs::file_type::fifo);
}

// A file is made only where nothing stands: whatever is there keeps its
// bytes, a link is not followed and a FIFO never opened, and the caller is
// told what stands there.
TEST(RegularFile, CreatesOnlyWhereNothingStands)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path folder = sandbox.root();
    std::ofstream(folder / "mine") << "the user's own";
    std::ofstream(folder / "target") << "kept";
    fs::create_symlink(folder / "target", folder / "link");
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    fs::create_directories(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);

    ASSERT_TRUE(vantor::createRegularFile(folder / "new", "written").has_value());
    EXPECT_EQ(vantor::readRegularFile(folder / "new", 100).value_or("?"), "written");

    struct Case {
        const char* name;
        fs::file_type type;
    };
    // The type is that of the entry itself, so a link counts as taken even when its target is
    // missing. A folder is reported as a directory here, whereas writing to one gives a system
    // error.
    const Case cases[] = {
        { "mine", fs::file_type::regular },
        { "link", fs::file_type::symlink },
        { "dangling", fs::file_type::symlink },
        { "folder", fs::file_type::directory },
        { "fifo", fs::file_type::fifo },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called without the time limit of the write test: a create that opened the FIFO for
        // writing would hang here.
        auto written = vantor::createRegularFile(folder / c.name, "written");
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().kind, RegularFileError::taken);
        EXPECT_EQ(written.error().type, c.type);
    }
    EXPECT_EQ(vantor::readRegularFile(folder / "mine", 100).value_or("?"), "the user's own");
    EXPECT_EQ(vantor::readRegularFile(folder / "target", 100).value_or("?"), "kept") << "nothing went through the link";
    EXPECT_FALSE(fs::exists(folder / "nowhere")) << "the dangling link made its target";
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
}
