#pragma once

#include "diff/diffFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vantor::diff::test {

/**
 * What every parse must give, whatever the input: in each hunk the context
 * and removed lines carry consecutive old numbers from oldStart, the context
 * and added lines consecutive new numbers from newStart (0 once a number
 * leaves the 32-bit range).
 */
inline void expectConsistentNumbers(const DiffFile& file)
{
    for (const DiffHunk& hunk : file.hunks) {
        std::int64_t oldNo = hunk.oldStart;
        std::int64_t newNo = hunk.newStart;
        auto expected = [](std::int64_t n) {
            return n > std::numeric_limits<std::int32_t>::max() ? 0 : std::int32_t(n);
        };
        for (const DiffLine& line : hunk.lines) {
            SCOPED_TRACE(hunk.header + " | " + line.text);
            if (line.kind != DiffLine::Added)
                EXPECT_EQ(line.oldLineNo, expected(oldNo++));
            else
                EXPECT_EQ(line.oldLineNo, 0);
            if (line.kind != DiffLine::Removed)
                EXPECT_EQ(line.newLineNo, expected(newNo++));
            else
                EXPECT_EQ(line.newLineNo, 0);
        }
    }
}

} // namespace vantor::diff::test
