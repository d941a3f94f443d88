#include "desktop/kit/pathText.h"

#include <gtest/gtest.h>

#include <string>

using vantor::desktop::keepPathTail;
using vantor::desktop::shortenDirectory;

namespace {

const std::string ellipsis = "\u2026";

bool isValidUtf8Start(const std::string& text)
{
    return text.empty() || (static_cast<unsigned char>(text[0]) & 0xC0) != 0x80;
}

TEST(ShortenDirectory, KeepsTheTailAndNeverSplitsACharacter)
{
    struct Case {
        const char* name;
        std::string directory;
        std::string expected;
    };
    const Case cases[] = {
        {"short stays", "src/app/", "src/app/"},
        {"exactly 24 bytes stays", std::string(23, 'a') + "/", std::string(23, 'a') + "/"},
        {"ASCII keeps 24 bytes", "0123456789/abcdefghijklmnopqrstuvwxyz/", ellipsis + "defghijklmnopqrstuvwxyz/"},
        // "é" is two bytes; the 24-byte cut falls on its second byte, so it is left out whole.
        {"cut inside a two-byte character", "aaaaa/" + std::string("\u00e9") + std::string(22, 'b') + "/",
         ellipsis + std::string(22, 'b') + "/"},
        // A four-byte character whose first byte is the 24th from the end is kept whole.
        {"cut on a character's first byte", "aaaa/\U0001F600" + std::string(19, 'c') + "/",
         ellipsis + "\U0001F600" + std::string(19, 'c') + "/"},
        {"cut inside a four-byte character", "aaaa/\U0001F600" + std::string(21, 'c') + "/",
         ellipsis + std::string(21, 'c') + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shortened = shortenDirectory(c.directory);
        EXPECT_EQ(shortened, c.expected);
        if (shortened.starts_with(ellipsis)) {
            EXPECT_TRUE(isValidUtf8Start(shortened.substr(ellipsis.size())));
        }
    }
}

TEST(ShortenDirectory, BytesThatAreNotUtf8AreKeptAsTheyAre)
{
    // Stray continuation bytes start no character: nothing before them to join, so the cut stays at 24 bytes.
    const std::string directory = "head/" + std::string(30, '\x80') + "/";
    EXPECT_EQ(shortenDirectory(directory), ellipsis + std::string(23, '\x80') + "/");
}

// The recent repositories' labels keep 40 bytes of a path.
TEST(KeepPathTail, KeepsTheEndOfLongerPathsInWholeCharacters)
{
    const std::string forty(40, 'a');
    EXPECT_EQ(keepPathTail(forty, 40), forty);
    EXPECT_EQ(keepPathTail("b" + forty, 40), ellipsis + forty);
    // "é" is two bytes: the last 40 bytes would begin in its middle, so it is left out whole.
    const std::string accented = "/home/" + std::string("\u00e9") + std::string(39, 'x');
    EXPECT_EQ(keepPathTail(accented, 40), ellipsis + std::string(39, 'x'));
    const std::string kept = "/" + std::string("\u00e9") + std::string(38, 'x');
    EXPECT_EQ(keepPathTail("/aa" + kept, 40), ellipsis + kept.substr(1)) << "a cut just before a character keeps it";
}

} // namespace
