/*
 * Checks logging by writing through its stream-style calls to a file in a private folder and
 * reading that file back as text. The logging state is shared by the whole process, so a test that
 * sets it up also shuts it down. Most checks read after the shut-down, which drains the queued
 * lines; the last test instead polls the file while logging still runs.
 */
#include "glimra/common/logging.h"

#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// A file that can't be opened yields an empty string, so a check that some text is absent also
// passes when nothing was written.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoggingTest : public ::testing::Test {
protected:
    vantor::testing::GitSandbox sandbox; // a private folder for the log file
    // Declared after sandbox because its initializer uses the sandbox's root.
    std::filesystem::path logFile = sandbox.root() / "vantor.log";

    void setUp(const std::string& level) { glimra::setupLogging({"file", level, logFile.string()}); }
};

} // namespace

TEST_F(LoggingTest, WritesTheLinePatternWithOurLevelNames)
{
    // The lowest level, so that all six statements get through.
    setUp("trace");
    glimra::logTrace() << "t";
    glimra::logDebug() << "d";
    glimra::logInfo() << "SettingsStore: opening " << std::filesystem::path("/a b/vantor.db");
    glimra::logWarning() << "w";
    glimra::logError() << "e";
    glimra::logFatal() << "f";
    glimra::shutdownLogging();

    std::string text = readAll(logFile);
    // A line is date, time with milliseconds, two bracketed numbers, the level name and the
    // message. The level class allows digits and underscores for names such as TRACE_L1.
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] \[\d+\] \[[A-Z_0-9]+\]: .*)");
    std::istringstream lines(text);
    std::string each;
    int count = 0;
    while (std::getline(lines, each)) {
        EXPECT_TRUE(std::regex_match(each, line)) << each;
        ++count;
    }
    // Without the count, an empty file would pass the loop above.
    EXPECT_EQ(count, 6);
    // Trace and fatal appear as TRACE_L1 and CRITICAL. The quotes around the path come from the
    // stream operator of std::filesystem::path.
    for (const char* expected : {"[TRACE_L1]: t", "[DEBUG]: d", "[INFO]: SettingsStore: opening \"/a b/vantor.db\"",
                                 "[WARNING]: w", "[ERROR]: e", "[CRITICAL]: f"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(LoggingTest, DropsStatementsBelowTheLevelAndOutsideTheRunningState)
{
    glimra::logError() << "before set-up";
    setUp("info");
    glimra::logDebug() << "debug";
    glimra::logTrace() << "trace";
    // Braces in a message must come out as typed, not be read as format placeholders.
    glimra::logInfo() << "braces {} stay {0}";
    glimra::shutdownLogging();
    glimra::logError() << "after shut-down";

    std::string text = readAll(logFile);
    EXPECT_EQ(text.find("before set-up"), std::string::npos);
    EXPECT_EQ(text.find("after shut-down"), std::string::npos);
    EXPECT_EQ(text.find("debug"), std::string::npos);
    EXPECT_EQ(text.find("trace"), std::string::npos);
    // Also proves that the file was written, which the absence checks above can't.
    EXPECT_NE(text.find("braces {} stay {0}"), std::string::npos);
}

TEST_F(LoggingTest, AppendsAcrossRuns)
{
    setUp("info");
    glimra::logInfo() << "first run";
    glimra::shutdownLogging();
    setUp("info");
    glimra::logInfo() << "second run";
    glimra::shutdownLogging();
    std::string text = readAll(logFile);
    // If "first run" is missing, find gives npos, the largest value, and this fails. If "second
    // run" is missing it would pass, so the next check is needed too.
    EXPECT_LT(text.find("first run"), text.find("second run"));
    EXPECT_NE(text.find("second run"), std::string::npos);
}

TEST(LogLevelNames, ParseAndPrint)
{
    struct Case { const char* name; glimra::LogLevel level; };
    const Case cases[] = {
        {"trace", glimra::LogLevel::trace}, {"debug", glimra::LogLevel::debug}, {"info", glimra::LogLevel::info},
        {"warn", glimra::LogLevel::warning}, {"warning", glimra::LogLevel::warning},
        {"error", glimra::LogLevel::error}, {"fatal", glimra::LogLevel::fatal},
        {"Info", glimra::LogLevel::trace}, // case-sensitive: unknown falls back to trace
    };
    for (const auto& c : cases)
        EXPECT_EQ(glimra::parseLogLevel(c.name), c.level) << c.name;

    std::ostringstream out;
    // The value 6 matches none of the named levels, so it prints as "unknown".
    out << glimra::LogLevel::warning << ' ' << static_cast<glimra::LogLevel>(6);
    EXPECT_EQ(out.str(), "warning unknown");
}

TEST_F(LoggingTest, ShutdownKeepsEveryLineWrittenFromAnyThread)
{
    setUp("info");
    constexpr int threads = 4;
    constexpr int linesEach = 500;
    {
        // The jthreads join as this scope ends, so all 4 * 500 = 2000 statements are made before
        // the shut-down begins.
        std::vector<std::jthread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([t] {
                for (int i = 0; i < linesEach; ++i)
                    glimra::logInfo() << "writer " << t << " line " << i;
            });
    }
    glimra::shutdownLogging(); // must drain the backend's queue, not drop it

    std::istringstream lines(readAll(logFile));
    std::string each;
    int count = 0;
    while (std::getline(lines, each))
        ++count;
    EXPECT_EQ(count, threads * linesEach);
}

TEST_F(LoggingTest, LinesReachTheFileWhileTheProgramRunsAndOnlyItsOwnerReadsIt)
{
    // What a crash leaves behind: the file as it is, without a shut-down that flushes it.
    std::ofstream(logFile) << "earlier run\n";
    // The file already exists and others may read it, so set-up has to tighten the permissions of
    // an old file, not just create new ones with 0600.
    std::filesystem::permissions(logFile, std::filesystem::perms(0644));
    setUp("info");
    // Looks every 20 milliseconds and gives up after 30 seconds, since a line arrives some time
    // after its statement.
    auto eventuallyHolds = [&](std::string_view line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readAll(logFile).find(line) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    glimra::logWarning() << "a warning comes first";
    EXPECT_TRUE(eventuallyHolds("a warning comes first"));
    // No graver line follows this one, so it has to reach the file without a later warning to push
    // it out.
    glimra::logInfo() << "an ordinary line follows";
    EXPECT_TRUE(eventuallyHolds("an ordinary line follows"));
    EXPECT_EQ(std::filesystem::status(logFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));
    glimra::shutdownLogging();
}
