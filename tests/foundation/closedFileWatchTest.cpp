// The watch a settings store keeps on its folder, told what it cannot hear.

#include "foundation/closedFileWatch.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

void closeAfterWriting(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

/**
 * Runs `context` a handler at a time until `heard` holds: each waits for what
 * the kernel has queued already. The long bound only ends a watch that
 * would never hear it.
 */
template<typename Condition>
void runUntil(boost::asio::io_context& context, Condition heard)
{
    while (!heard() && context.run_one_for(std::chrono::seconds(30)) > 0) {
    }
}

} // namespace

// The kernel keeps a bounded queue of closes for a reader that is busy: past
// it, they are lost, and the watch says so with a close of no name, and
// hears the next ones as ever.
TEST(ClosedFileWatchTest, ClosesTheKernelCouldNotKeepAreToldOfWithoutAName)
{
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    if (!(limitFile >> limit) || limit <= 0 || limit > 1'000'000)
        GTEST_SKIP() << "the kernel's queue of closes cannot be filled here";
    vantor::testing::GitSandbox sandbox;
    boost::asio::io_context context;
    std::vector<std::string> heard;
    vantor::ClosedFileWatch watch(context, sandbox.root(), [&](std::string_view name) { heard.emplace_back(name); });
    ASSERT_TRUE(watch.isWatching());

    // Two files in turn: the kernel merges a close with the one queued just before it when they are alike.
    for (long i = 0; i <= limit; ++i)
        closeAfterWriting(sandbox.root() / (i % 2 == 0 ? "a" : "b"));
    runUntil(context, [&] { return !heard.empty() && heard.back().empty(); });
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "") << "the lost closes were not told of";
    EXPECT_TRUE(watch.isWatching());

    closeAfterWriting(sandbox.root() / "after");
    runUntil(context, [&] { return heard.back() == "after"; });
    EXPECT_EQ(heard.back(), "after");
}

// The folder is deleted: the watch can hear nothing of one made again at its
// path, and says so, with a close of no name, once.
TEST(ClosedFileWatchTest, AWatchWhoseFolderWentSaysItHearsNoMore)
{
    vantor::testing::GitSandbox sandbox;
    const std::filesystem::path folder = sandbox.root() / "watched";
    std::filesystem::create_directory(folder);
    boost::asio::io_context context;
    std::vector<std::string> heard;
    vantor::ClosedFileWatch watch(context, folder, [&](std::string_view name) { heard.emplace_back(name); });
    closeAfterWriting(folder / "before");
    std::filesystem::remove_all(folder);

    runUntil(context, [&] { return !watch.isWatching(); });
    EXPECT_FALSE(watch.isWatching());
    EXPECT_EQ(heard, (std::vector<std::string> {"before", ""}));
    EXPECT_EQ(context.poll(), 0u) << "it still listens";
}
