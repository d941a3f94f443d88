/*
 * Builds small repositories in the sandbox, asks for the details of one commit and compares the
 * header fields, file list, counts and patches with what the commit was made from. Each test makes
 * its commits first, then calls detail(), which runs loadDetail to its end and unwraps the answer.
 * Where the order of the files is not the point, findFile picks a record by its full path. The
 * inputs are real git output, so names, bodies and patches pass through git's own quoting and
 * cutting.
 */
#include "tests/desktop/loader/loaderTestSupport.h"

#include <algorithm>
#include <regex>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

class DetailTest : public LoaderTest {
protected:
    // An error from loadDetail becomes an exception, which gtest reports as a failure with the
    // message, so the tests below can use the value directly. A commit that does not exist must
    // therefore come back as a value, not as an error, to get past this helper.
    DetailInfo detail(const std::filesystem::path& repo, const std::string& commit)
    {
        auto result = run(loader.loadDetail(repo, commit));
        if (!result)
            throw std::runtime_error("loadDetail failed: " + result.error().message());
        return *result;
    }
};

// The pointer leads into detail.files: it is valid as long as that DetailInfo lives unchanged, and
// null when no record has the path. A record keeps its path in two parts, so "src/" and "main.cpp"
// are joined before comparing.
const FileChange* findFile(const DetailInfo& detail, std::string_view path)
{
    auto found = std::find_if(detail.files.begin(), detail.files.end(),
                              [&](const FileChange& f) { return f.directory + f.fileName == path; });
    return found == detail.files.end() ? nullptr : &*found;
}

} // namespace

TEST_F(DetailTest, HeaderFilesCountsAndPatches)
{
    auto repo = sandbox.makeRepo("repo");
    std::string root = sandbox.commitFile(repo, "src/main.cpp", "int main() {}\n", "root");
    sandbox.writeFile(repo, "src/main.cpp", "int main() { return 0; }\n");
    sandbox.writeFile(repo, "README", "read me\nplease\n");
    // The blank lines around the body do not belong to it: the expected body starts at "Body line
    // one." and has no line end, while the blank line between its paragraphs stays.
    std::string second = sandbox.commitAll(repo, "Second commit\n\n\nBody line one.\n\nBody line two.\n\n");

    DetailInfo info = detail(repo, second);
    EXPECT_EQ(info.hash, second);
    EXPECT_EQ(info.subject, "Second commit");
    EXPECT_EQ(info.body, "Body line one.\n\nBody line two.");
    EXPECT_FALSE(info.author.empty());
    // The two bytes C2 B7 are the UTF-8 form of a middle dot, as in "Jan 01, 2001 · 12:34".
    EXPECT_TRUE(std::regex_match(info.date, std::regex("[A-Z][a-z]{2} \\d\\d, \\d{4} \xC2\xB7 \\d\\d:\\d\\d"))) << info.date;
    EXPECT_EQ(info.parents, std::vector<std::string>{root});
    // README brings two added lines; the rewritten line of main.cpp brings one added and one
    // removed: 2 + 1 = 3 and 1.
    EXPECT_EQ(info.totalAdded, 3);
    EXPECT_EQ(info.totalRemoved, 1);
    ASSERT_EQ(info.files.size(), 2u);
    EXPECT_EQ(info.files[0].status, "A");
    EXPECT_EQ(info.files[0].directory, "");
    EXPECT_EQ(info.files[0].fileName, "README");
    // The excerpt keeps the mode line and the hunk; the "diff --git", "index", "---" and "+++"
    // lines are left out.
    EXPECT_EQ(info.files[0].patch, "new file mode 100644\n@@ -0,0 +1,2 @@\n+read me\n+please\n");
    EXPECT_EQ(info.files[1].status, "M");
    EXPECT_EQ(info.files[1].directory, "src/");
    EXPECT_EQ(info.files[1].fileName, "main.cpp");
    EXPECT_EQ(info.files[1].added, 1);
    EXPECT_EQ(info.files[1].removed, 1);

    EXPECT_TRUE(detail(repo, root).parents.empty());
    EXPECT_EQ(detail(repo, "").hash, second); // no commit: HEAD
}

TEST_F(DetailTest, ControlBytesInNamesAndBodiesStayInTheirFields)
{
    // Git keeps 0x1F (and every control byte but NUL) in names, subjects and bodies.
    auto repo = sandbox.makeRepo("repo");
    std::string root = sandbox.commitFile(repo, "a", "a", "root");
    sandbox.writeFile(repo, "a", "b");
    // The body carries a real commit id and a date between separator bytes, so a reader that split
    // the output at 0x1F would take them for the parents and the date.
    sandbox.git(repo, {"commit", "-qam", "Sub\x1Fject\n\nBody\x1F" "with\x1F" + root + "\x1F" "Jan 01, 2001",
                       "--author=Evil\x1F" "Name <evil@example.com>"});
    std::string head = sandbox.git(repo, {"rev-parse", "HEAD"});
    // rev-parse ends its output with a line end, which would spoil the comparison with info.hash.
    head.erase(head.find_last_not_of('\n') + 1);

    DetailInfo info = detail(repo, head);
    EXPECT_EQ(info.hash, head);
    EXPECT_EQ(info.author, "Evil\x1F" "Name");
    EXPECT_EQ(info.subject, "Sub\x1Fject");
    EXPECT_EQ(info.body, "Body\x1F" "with\x1F" + root + "\x1F" "Jan 01, 2001");
    EXPECT_EQ(info.parents, std::vector<std::string>{root});
    EXPECT_NE(info.date, "Jan 01, 2001");
}

TEST_F(DetailTest, PatchesFollowTheirFilesByPath)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.writeFile(repo, "kind", "a plain file\n");
    sandbox.writeFile(repo, "old name.txt", "moving\nthese\nlines\nalong\n");
    // The length is given because a plain literal would end at its first NUL, and the NUL is what
    // makes git treat the file as binary.
    sandbox.writeFile(repo, "bin.dat", std::string("\0\1", 2));
    sandbox.commitAll(repo, "base");
    // A type change prints two sections for one path; a rename and a binary file come between.
    std::filesystem::remove(repo / "kind");
    std::filesystem::create_symlink("target", repo / "kind");
    // The quotes make git print the new name quoted in the patch header, while the file list must
    // give it plain. The content is unchanged, so the patch has rename lines and no hunk.
    sandbox.git(repo, {"mv", "old name.txt", "new \"name\".txt"});
    sandbox.writeFile(repo, "bin.dat", std::string("\0\2", 2));
    sandbox.writeFile(repo, "zz.txt", "last\n");
    std::string commit = sandbox.commitAll(repo, "mixed");

    DetailInfo info = detail(repo, commit);
    const FileChange* kind = findFile(info, "kind");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->status, "T");
    EXPECT_NE(kind->patch.find("-a plain file"), std::string::npos) << kind->patch;
    EXPECT_NE(kind->patch.find("+target"), std::string::npos) << kind->patch;
    const FileChange* renamed = findFile(info, "new \"name\".txt");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->status, "R");
    EXPECT_NE(renamed->patch.find("rename from old name.txt"), std::string::npos) << renamed->patch;
    const FileChange* binary = findFile(info, "bin.dat");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->added + binary->removed, 0);
    EXPECT_TRUE(binary->binary);
    EXPECT_NE(binary->patch.find("Binary files"), std::string::npos);
    const FileChange* last = findFile(info, "zz.txt");
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->binary);
    EXPECT_EQ(last->patch, "new file mode 100644\n@@ -0,0 +1 @@\n+last\n");
}

TEST_F(DetailTest, AwkwardNamesAndLinesKeepTheirPatches)
{
    auto repo = sandbox.makeRepo("repo");
    // "x b/y.txt" and "y.txt" both give a header ending in " b/y.txt", so the end of the header
    // alone does not tell them apart. The byte E9 by itself is not valid UTF-8 and must come
    // through as it is.
    const std::vector<std::string> names = {"a b.txt", "q\"uote.txt", "new\nline.txt", "caf\xe9.txt", "x b/y.txt", "y.txt"};
    for (const std::string& name : names)
        sandbox.writeFile(repo, name, "old\n-- a line that starts with two dashes\n");
    sandbox.commitAll(repo, "base");
    for (std::size_t i = 0; i < names.size(); ++i)
        sandbox.writeFile(repo, names[i], "new " + std::to_string(i) + "\n");
    std::string commit = sandbox.commitAll(repo, "change all");

    DetailInfo info = detail(repo, commit);
    ASSERT_EQ(info.files.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const FileChange* file = findFile(info, names[i]);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->added, 1);
        EXPECT_EQ(file->removed, 2);
        // A removed line "--- a line…" is content, not a header.
        EXPECT_EQ(file->patch, "@@ -1,2 +1 @@\n-old\n--- a line that starts with two dashes\n+new " + std::to_string(i)
                                   + "\n");
    }
}

TEST_F(DetailTest, MergesShowTheFirstParentSideAndLongPatchesAreCut)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 1);
    sandbox.branch(repo, "side");
    sandbox.checkout(repo, "side");
    std::string longText;
    for (int i = 0; i < 100; ++i)
        longText += "line " + std::to_string(i) + "\n";
    sandbox.commitFile(repo, "long.txt", longText, "long file");
    sandbox.checkout(repo, "main");
    sandbox.commitFile(repo, "main.txt", "main\n", "main side");
    sandbox.git(repo, {"merge", "-q", "--no-ff", "-m", "merge", "side"});

    DetailInfo info = detail(repo, sandbox.headId(repo));
    EXPECT_EQ(info.parents.size(), 2u);
    // main.txt is already in the first parent, so the comparison with that parent leaves long.txt
    // alone.
    ASSERT_EQ(info.files.size(), 1u);
    EXPECT_EQ(info.files[0].fileName, "long.txt");
    EXPECT_EQ(info.files[0].added, 100);
    // The mode line and the hunk line count towards the 40, which leaves 38 of the 100 added
    // lines; the count of added lines above is not cut.
    EXPECT_EQ(std::count(info.files[0].patch.begin(), info.files[0].patch.end(), '\n'), 40);
}

TEST_F(DetailTest, ManyFilesSkipCountsAndPatches)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 1);
    for (int i = 0; i < 1001; ++i)
        sandbox.writeFile(repo, "many/f" + std::to_string(i), "x\n");
    std::string commit = sandbox.commitAll(repo, "many files");

    DetailInfo info = detail(repo, commit);
    EXPECT_EQ(info.files.size(), 1001u);
    // 1001 one-line files would add up to 1001, so the 0 shows that nothing was counted, while the
    // list of files is still complete.
    EXPECT_EQ(info.totalAdded, 0);
    EXPECT_TRUE(info.files[0].patch.empty());
}

TEST_F(DetailTest, UnknownCommitGivesEmptyDetails)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 1);
    // Forty digits make a well-formed id, so git looks for the object and finds none.
    DetailInfo info = detail(repo, "0123456789012345678901234567890123456789");
    EXPECT_EQ(info.hash, "");
    EXPECT_TRUE(info.files.empty());
}
