// git's line that a binary file changed, read off real git's diffs as the
// client asks for them (paths quoted as git quotes them by default): each
// path comes out as the user names the file.

#include "desktop/kit/binaryNotice.h"

#include "common/isolatedName.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantor::desktop::binaryNoticeOf;
using vantor::isolatedName;

std::string bytes(std::string_view text) { return std::string("\x01\0", 2) + std::string(text); }

/** The diff of one path as the client's loader has git print it: non-ASCII names quoted. */
std::string diffOf(vantor::testing::GitSandbox& sandbox, const fs::path& repo, const std::string& path, bool staged)
{
    std::vector<std::string> args { "-c", "core.quotePath=true", "diff", "--no-color", "--no-renames" };
    if (staged)
        args.push_back("--cached");
    args.push_back("--");
    args.push_back(path);
    return sandbox.git(repo, args);
}

std::string notice(const std::string& old, const std::string& current)
{
    return "Binary files " + isolatedName(old) + " and " + isolatedName(current) + " differ";
}

} // namespace

// Names with letters beyond ASCII (which git writes as octal escapes), with
// quotes, backslashes, tabs and line feeds (C escapes), with spaces and with
// " and " itself (which git leaves bare): each modified, added and deleted.
TEST(BinaryNotice, NamesEachFileAsTheUserNamesIt)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path repo = sandbox.makeRepo("names");
    const std::vector<std::string> names = {
        "caf\xC3\xA9.png",
        "\xD8\xAA\xD8\xB5\xD9\x88\xDB\x8C\xD8\xB1.png", // تصویر.png, "picture" in Persian
        "my picture.png",
        "say \"hi\".bin",
        "back\\slash.bin",
        "tab\there.bin",
        "two\nlines.bin",
        "cats and dogs.bin",
        "a and b/c.bin",
    };
    for (const std::string& name : names)
        sandbox.writeFile(repo, name, bytes("before"));
    sandbox.commitAll(repo, "binary files");
    for (const std::string& name : names)
        sandbox.writeFile(repo, name, bytes("after"));

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(binaryNoticeOf(diffOf(sandbox, repo, name, false)), notice("a/" + name, "b/" + name));
    }

    sandbox.commitAll(repo, "changed");
    const std::string added = "\xD7\x97\xD7\x93\xD7\xA9.bin"; // חדש.bin, "new" in Hebrew
    sandbox.writeFile(repo, added, bytes("new"));
    sandbox.git(repo, { "add", "--", added });
    sandbox.git(repo, { "rm", "-q", "--", names[0] });
    EXPECT_EQ(binaryNoticeOf(diffOf(sandbox, repo, added, true)), notice("/dev/null", "b/" + added));
    EXPECT_EQ(binaryNoticeOf(diffOf(sandbox, repo, names[0], true)), notice("a/" + names[0], "/dev/null"));
}

TEST(BinaryNotice, IsEmptyForATextDiffAndKeepsALineOfAnotherShape)
{
    EXPECT_EQ(binaryNoticeOf("diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-Binary files a/x and b/x differ\n"
                             "+Binary files a/y and b/y differ\n"),
        "") << "a hunk's lines are the file's text";
    EXPECT_EQ(binaryNoticeOf(""), "");
    EXPECT_EQ(binaryNoticeOf("Binary files x differ\n"), "Binary files x differ") << "no two sides: as git wrote it";
    EXPECT_EQ(binaryNoticeOf("Binary files \"a/unclosed and b/x differ\n"), "Binary files \"a/unclosed and b/x differ");
    EXPECT_EQ(binaryNoticeOf("Binary files a/caf\xE9 and b/caf\xE9 differ\r\n"),
        "Binary files a/caf\xEF\xBF\xBD and b/caf\xEF\xBF\xBD differ") << "bytes that are not UTF-8 marked";
}
