#include "common/pathCheckProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantor::PathCheckProgress;

// What a check has written so far is taken a whole line at a time: the
// records among the lines, in order, and a line not yet ended stays for the
// next read.
TEST(PathCheckProgressTest, WholeRecordsAreTakenInOrderAndAnUnendedLineWaits)
{
    const std::string first = vantor::encodePathCheckProgress({ "8:1" });
    const std::string second = vantor::encodePathCheckProgress({ "0:4294967295" });
    const std::string longLine(200, '7');
    struct Case {
        const char* what;
        std::string written;
        std::vector<PathCheckProgress> taken;
        std::string left;
    };
    const Case cases[] = {
        { "nothing yet", "", {}, "" },
        { "two records", first + second, { { "8:1" }, { "0:4294967295" } }, "" },
        { "a record cut short so far", first + "device 0:5", { { "8:1" } }, "device 0:5" },
        { "other words around them", "usage: something\n" + first + "stat: cannot\n" + second,
          { { "8:1" }, { "0:4294967295" } }, "" },
        { "no device", "device x:1\ndevice 3\ndevice 3:\ndevice :3\ndevice 3:4 5\ndevice -1:2\n", {}, "" },
        { "a line too long to be a record", "device 1:2" + longLine + "\n" + first, { { "8:1" } }, "" },
    };
    for (const Case& c : cases) {
        std::string written = c.written;
        EXPECT_EQ(vantor::takePathCheckProgress(written), c.taken) << c.what;
        EXPECT_EQ(written, c.left) << c.what;
    }
}

// A line that runs on without end is not kept whole while it comes, and is
// no record once it ends, whatever its end looks like.
TEST(PathCheckProgressTest, ALineWithoutEndIsNotKeptAndIsNoRecord)
{
    std::string written = "device 1:2";
    for (int read = 0; read < 1000; ++read) {
        written += std::string(4096, '7');
        EXPECT_TRUE(vantor::takePathCheckProgress(written).empty());
        ASSERT_LE(written.size(), 100u);
    }
    written += "\n" + vantor::encodePathCheckProgress({ "8:1" });
    EXPECT_EQ(vantor::takePathCheckProgress(written), std::vector<PathCheckProgress> { { "8:1" } });
}
