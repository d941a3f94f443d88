#include "common/pathCheckProgress.h"

#include <gtest/gtest.h>

#include <string>

using vantor::PathCheckProgress;

TEST(PathCheckProgressTest, TheLastWholeRecordTellsWhereACheckHasGot)
{
    const std::string first = vantor::encodePathCheckProgress({ 28, 0 });
    const std::string second = vantor::encodePathCheckProgress({ 18446744073709551615u, 4096 });
    struct Case {
        const char* what;
        std::string written;
        std::optional<PathCheckProgress> last;
    };
    const Case cases[] = {
        { "nothing yet", "", std::nullopt },
        { "one record", first, PathCheckProgress { 28, 0 } },
        { "the later of two", first + second, PathCheckProgress { 18446744073709551615u, 4096 } },
        { "a record cut short by a kill", first + "mount 31 1", PathCheckProgress { 28, 0 } },
        { "other words after it", first + "usage: something else\n", PathCheckProgress { 28, 0 } },
        { "no number", "mount x 3\nmount 3\nmount 3 -1\nmount 3 4 5\n", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vantor::lastPathCheckProgress(c.written), c.last) << c.what;
}
