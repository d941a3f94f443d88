/*
 * Checks that the parser turns 40 hex digits of either case into 20 bytes and rejects other input,
 * and that the hash and equality over those bytes work together in an unordered set.
 */
#include "desktop/history/partialSHA1.h"

#include <gtest/gtest.h>

#include <unordered_set>

using vantor::desktop::parsePartialSHA1;
using vantor::desktop::PartialSHA1;
using vantor::desktop::PartialSHA1Hash;

TEST(PartialSHA1, AcceptsExactlyFortyHexDigits)
{
    struct Case {
        std::string_view text;
        bool valid;
    };
    // The case with an embedded NUL passes its length of 40 explicitly; built from a plain
    // literal, the view would end at the NUL and only repeat the 39-character case.
    const Case cases[] = {
        { "0123456789abcdef0123456789ABCDEF01234567", true },
        { "0123456789abcdef0123456789ABCDEF0123456g", false }, // one non-hex letter
        { "0123456789abcdef0123456789ABCDEF0123456", false },  // 39 characters
        { "0123456789abcdef0123456789ABCDEF012345678", false }, // 41 characters
        { " 123456789abcdef0123456789ABCDEF01234567", false }, // nothing is trimmed
        { std::string_view("0123456789abcdef0123456789ABCDEF0123456\0", 40), false },
        { "0123456789abcdef0123456789ABCDEF0123456\xC0", false }, // a high byte
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePartialSHA1(c.text).has_value(), c.valid);
    }
}

TEST(PartialSHA1, StoresTheDigitsAsBytesHighNibbleFirst)
{
    auto id = parsePartialSHA1("0123456789abcdef0123456789ABCDEF01234567");
    // Stops the test here on a failed parse, since the lines below dereference the optional.
    ASSERT_TRUE(id);
    // Each pair of digits makes one byte, the first digit in the upper four bits: "23" gives 2 *
    // 16 + 3 = 0x23.
    const std::uint8_t expected[20] = { 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23,
                                        0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67 };
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(id->bytes[i], expected[i]) << "byte " << i;
    // Upper and lower case name the same commit.
    EXPECT_EQ(*id, *parsePartialSHA1("0123456789ABCDEF0123456789abcdef01234567"));
}

TEST(PartialSHA1, HashReadsTheFirstEightBytesLittleEndian)
{
    auto id = parsePartialSHA1("0102030405060708ffffffffffffffffffffffff");
    ASSERT_TRUE(id);
    // Byte 0 is the least significant, so 01 02 ... 08 reads as 0x0807060504030201; the ff bytes
    // after them leave no trace.
    EXPECT_EQ(PartialSHA1Hash {}(*id), std::size_t(0x0807060504030201ull));

    std::unordered_set<PartialSHA1, PartialSHA1Hash> ids { *id };
    EXPECT_TRUE(ids.contains(*parsePartialSHA1("0102030405060708FFFFFFFFFFFFFFFFFFFFFFFF")));
    // Differs from the stored id only in its last byte, so both hash alike and only an equality
    // that compares beyond the first eight bytes tells them apart.
    EXPECT_FALSE(ids.contains(*parsePartialSHA1("0102030405060708fffffffffffffffffffffffe")));
}
