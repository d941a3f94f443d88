// What the kernel says of a process, read from /proc/<pid>/stat: its state
// and its process group, whatever the name of its command holds.

#include "desktop/git/processStatus.h"

#include "desktop/git/childProcess.h"
#include "tests/support/gitTest.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace vantor::desktop;

namespace {

class ProcessStatusTest : public vantor::testing::GitTest {};

TEST_F(ProcessStatusTest, ReadsTheStateAndTheGroupWhateverTheCommandIsNamed)
{
    const ProcessStatus self = processStatus(::getpid());
    EXPECT_EQ(self.state, 'R') << "it runs while it reads";
    EXPECT_EQ(self.group, ::getpgrp());

    // A sleeping program whose name looks like the fields that follow it.
    const std::filesystem::path sleeper = sandbox.path("x) D 1 1");
    std::filesystem::copy_file("/bin/sleep", sleeper);
    boost::asio::io_context io;
    ChildProcess child = ChildProcess::start(io.get_executor(), sleeper, { "600" }, nullptr);
    ProcessStatus status;
    for (int look = 0; look < 10'000 && (status = processStatus(child.id())).state != 'S'; ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // until it has started and sleeps
    EXPECT_EQ(status.state, 'S');
    EXPECT_FALSE(status.waitsInKernel());
    EXPECT_EQ(status.group, child.id()) << "it leads a process group of its own";

    std::ifstream pidMax("/proc/sys/kernel/pid_max");
    pid_t beyondEvery = 0;
    ASSERT_TRUE(pidMax >> beyondEvery);
    EXPECT_EQ(processStatus(beyondEvery).state, 0) << "no process has that number";
}

} // namespace
