// The parser on what real git prints: every shape of file change a commit can
// carry, read back into the file contents on both sides.

#include "diff/unifiedDiffParser.h"
#include "tests/diff/diffInvariants.h"
#include "tests/support/gitTest.h"

#include <algorithm>
#include <filesystem>
#include <map>

using namespace vantor::diff;
using vantor::testing::GitTest;

namespace {

// A side of a file as its lines, the way the parser gives them: without line
// ends and without the carriage return of a CRLF line.
std::vector<std::string> linesOf(std::string text)
{
    // Splits on '\n' and drops at most one '\r' from each piece. A final newline adds no empty
    // last line, so "one\ntwo\n" and "one\ntwo" both give { one, two }, and empty text gives no
    // lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(line);
        // When the last line has no newline, end is text.size(), so this steps one past the size
        // and the loop ends.
        start = end + 1;
    }
    return lines;
}

// The old and new text of one file, rebuilt from its hunks.
struct Sides {
    std::vector<std::string> oldLines;
    std::vector<std::string> newLines;
};

// Joins the hunks in order. The result is the whole file only when the hunks cover it all; lines
// between two hunks are left out.
Sides sidesOf(const DiffFile& file)
{
    Sides sides;
    for (const DiffHunk& hunk : file.hunks) {
        for (const DiffLine& line : hunk.lines) {
            // Two separate tests rather than an if/else, so that a context line passes both and
            // lands on each side.
            if (line.kind != DiffLine::Added)
                sides.oldLines.push_back(line.text);
            if (line.kind != DiffLine::Removed)
                sides.newLines.push_back(line.text);
        }
    }
    return sides;
}

// A repository with two commits, before and after, that differ by one kind of change per file.
// GoogleTest constructs the fixture anew for each test, so a test may alter the repository without
// affecting another.
class GitDiffOutput : public GitTest {
protected:
    GitDiffOutput()
    {
        repo = sandbox.makeRepo("repo");
        // Set ahead of the first commit: with line end conversion on, git would store crlf.txt
        // with plain LF and the CRLF case would test nothing.
        sandbox.git(repo, { "config", "core.autocrlf", "false" });
        sandbox.writeFile(repo, "plain.txt", numbered(1, 40));
        sandbox.writeFile(repo, "signature.txt", "body\n-- x\nkeep\n");
        sandbox.writeFile(repo, "ending.txt", "one\ntwo\n");
        sandbox.writeFile(repo, "crlf.txt", "alpha\r\nbeta\r\ngamma\r\n");
        sandbox.writeFile(repo, "old name.txt", numbered(1, 10));
        // The length is given because the data holds NUL bytes: built from the literal alone, the
        // string would stop after "PNG". The NULs are also what makes git treat the file as
        // binary.
        sandbox.writeFile(repo, "image.bin", std::string("\x89PNG\0\0\x01\x02", 8));
        sandbox.writeFile(repo, "tool.sh", "echo hi\n");
        sandbox.writeFile(repo, "bytes.txt", "caf\xe9\nna\xefve\n");
        sandbox.writeFile(repo, "gone.txt", "a\nb\n");
        before = sandbox.commitAll(repo, "before");

        std::string plain = numbered(1, 40);
        // The counts 7 and 8 include the newline of the replaced line. The first edit swaps one
        // line for one, the second turns one line into two, so the file grows from 40 lines to 41.
        plain.replace(plain.find("line 3\n"), 7, "line three\n");
        plain.replace(plain.find("line 30\n"), 8, "line thirty\nline 30.5\n");
        sandbox.writeFile(repo, "plain.txt", plain);
        sandbox.writeFile(repo, "signature.txt", "body\n++ y\nkeep\n");
        sandbox.writeFile(repo, "ending.txt", "one\ntwo");
        sandbox.writeFile(repo, "crlf.txt", "alpha\r\nBETA\r\ngamma\r\n");
        // Nine of the ten lines stay the same, well over the half that -M asks for by default, so
        // git reports the removal and the new file as one rename with a change.
        std::filesystem::remove(repo / "old name.txt");
        sandbox.writeFile(repo, "new name.txt", numbered(1, 9) + "line ten\n");
        sandbox.writeFile(repo, "image.bin", std::string("\x89PNG\0\0\x03\x04", 8));
        std::filesystem::permissions(repo / "tool.sh", std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        sandbox.writeFile(repo, "bytes.txt", "caf\xe9\nna\xefve!\n");
        sandbox.writeFile(repo, "empty.txt", "");
        std::filesystem::remove(repo / "gone.txt");
        after = sandbox.commitAll(repo, "after");
    }

    // Both ends are included: numbered(1, 10) is ten lines, each with its newline.
    static std::string numbered(int first, int last)
    {
        std::string text;
        for (int i = first; i <= last; ++i)
            text += "line " + std::to_string(i) + "\n";
        return text;
    }

    // Prints the diff of the after commit against its parent, before. The empty --format drops the
    // commit message, so the parser gets diff text alone. The -c setting has to precede "show",
    // and the extra options go ahead of the commit.
    std::string show(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args { "-c", "core.quotepath=false", "show", "--no-color", "--format=", "-M" };
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(after);
        return sandbox.git(repo, args);
    }

    // The file as git stored it in that commit, read without any diff. This is the independent
    // answer that the parsed lines are held against.
    std::string content(const std::string& commit, const std::string& path)
    {
        return sandbox.git(repo, { "show", commit + ":" + path });
    }

    std::filesystem::path repo;
    std::string before;
    std::string after;
};

} // namespace

// With the whole file as context, the parsed lines give back both versions of
// every text file: nothing lost, nothing doubled, CRLF and a missing last
// newline included.
TEST_F(GitDiffOutput, WholeFileHunksGiveBackBothVersions)
{
    // The context is far longer than any file here, so the changes in a file merge into one hunk
    // that runs from its first line to its last.
    auto files = parseUnifiedDiff(show({ "-U100000" }));
    // The pointers refer into files, which must stay unchanged while the map is in use.
    std::map<std::string, const DiffFile*> byPath;
    int binaries = 0;
    for (const DiffFile& file : files) {
        test::expectConsistentNumbers(file);
        // A deleted file has /dev/null as its new path, so it is filed under its old path instead.
        if (file.binary)
            ++binaries;
        else
            byPath[file.newPath == "/dev/null" ? file.oldPath : file.newPath] = &file;
    }
    EXPECT_EQ(binaries, 1);
    // tool.sh changed only its mode and empty.txt has no lines: no file for either.
    EXPECT_EQ(byPath.count("tool.sh"), 0u);
    // Asked with count, since operator[] would insert a null entry for a missing path.
    EXPECT_EQ(byPath.count("empty.txt"), 0u);

    // path is the map key and the name in the after commit, oldPath is what the parser must
    // report, and oldCommitPath is where the old content is read. They differ only for the rename.
    struct Expect {
        std::string path, oldPath, oldCommitPath;
    };
    const Expect texts[] = {
        { "plain.txt", "plain.txt", "plain.txt" },
        { "signature.txt", "signature.txt", "signature.txt" },
        { "ending.txt", "ending.txt", "ending.txt" },
        { "crlf.txt", "crlf.txt", "crlf.txt" },
        { "new name.txt", "old name.txt", "old name.txt" }, // a rename with a change
        { "bytes.txt", "bytes.txt", "bytes.txt" },         // Latin-1 bytes stay as they are
    };
    for (const Expect& e : texts) {
        SCOPED_TRACE(e.path);
        // Must stop the test here on a missing path: the operator[] below would otherwise give a
        // null pointer to dereference.
        ASSERT_EQ(byPath.count(e.path), 1u);
        const DiffFile& file = *byPath[e.path];
        EXPECT_EQ(file.oldPath, e.oldPath);
        // sidesOf gives complete files only if this single hunk holds everything.
        ASSERT_EQ(file.hunks.size(), 1u);
        Sides sides = sidesOf(file);
        EXPECT_EQ(sides.oldLines, linesOf(content(before, e.oldCommitPath)));
        EXPECT_EQ(sides.newLines, linesOf(content(after, e.path)));
    }
    // Kept out of the table because the after commit has no gone.txt to read the new side from.
    ASSERT_EQ(byPath.count("gone.txt"), 1u);
    EXPECT_EQ(byPath["gone.txt"]->newPath, "/dev/null");
    EXPECT_EQ(sidesOf(*byPath["gone.txt"]).oldLines, (std::vector<std::string> { "a", "b" }));
}

TEST_F(GitDiffOutput, DefaultContextSplitsHunksAndKeepsHeaderLookalikes)
{
    auto files = parseUnifiedDiff(show({}));
    // Looks up by new path and returns a pointer into files, or null when there is none, so
    // callers assert before using it.
    auto find = [&](std::string_view path) {
        auto it = std::find_if(files.begin(), files.end(), [&](const DiffFile& f) { return f.newPath == path; });
        return it == files.end() ? nullptr : &*it;
    };

    const DiffFile* plain = find("plain.txt");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->hunks.size(), 2u);
    EXPECT_EQ(plain->hunks[1].header.substr(0, 21), "@@ -27,7 +27,8 @@ lin");
    const DiffLine& thirty = plain->hunks[1].lines[3];
    EXPECT_EQ(thirty.kind, DiffLine::Removed);
    EXPECT_EQ(thirty.oldLineNo, 30);
    EXPECT_EQ(thirty.text, "line 30");

    // "-- x" removed prints as "--- x", "++ y" added as "+++ y": both stay body lines.
    const DiffFile* signature = find("signature.txt");
    ASSERT_NE(signature, nullptr);
    ASSERT_EQ(signature->hunks.size(), 1u);
    std::vector<std::string> changed;
    for (const DiffLine& line : signature->hunks[0].lines)
        if (line.kind != DiffLine::Context)
            changed.push_back(line.text);
    // The texts lack only the one-character marker, so the dashes and pluses that belong to the
    // content remain.
    EXPECT_EQ(changed, (std::vector<std::string> { "-- x", "++ y" }));

    // One file's diff alone, as the pages ask for it.
    DiffFile crlf = parseFileDiff(sandbox.git(repo, { "diff", "--no-color", before, after, "--", "crlf.txt" }));
    ASSERT_EQ(crlf.hunks.size(), 1u);
    EXPECT_EQ(crlf.hunks[0].lines[1].text, "beta");
    EXPECT_EQ(crlf.hunks[0].lines[2].text, "BETA");

    DiffFile binary = parseFileDiff(sandbox.git(repo, { "diff", "--no-color", before, after, "--", "image.bin" }));
    EXPECT_TRUE(binary.binary);
    EXPECT_TRUE(binary.hunks.empty());
    // With --binary git prints an encoded patch in place of the one-line notice that the files
    // differ; both forms must set the flag.
    DiffFile binaryPatch = parseFileDiff(
        sandbox.git(repo, { "diff", "--no-color", "--binary", before, after, "--", "image.bin" }));
    EXPECT_TRUE(binaryPatch.binary);
}

// git prints a type change as two sections of one path; read back, they are
// one file whose lines give back both versions and whose modes tell the type
// change from a change of the executable bit, which is none.
TEST(GitTypeChangeOutput, EachTypeChangeIsOneFileOfBothVersions)
{
    vantor::testing::GitSandbox sandbox;
    const std::filesystem::path repo = sandbox.makeRepo("repo");
    // Removing first lets the same helper create a link or replace a file, as create_symlink fails
    // on an existing path. The target need not exist: git stores the target's name as the content,
    // without a final newline.
    auto link = [&](const std::string& path, const std::string& target) {
        std::filesystem::remove(repo / path);
        std::filesystem::create_symlink(target, repo / path);
    };
    auto executable = [&](const std::string& path) {
        std::filesystem::permissions(repo / path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    };
    link("link2file", "target");
    sandbox.writeFile(repo, "file2link", "one\ntwo\n");
    sandbox.writeFile(repo, "file2sub", "x\n");
    link("link2empty", "t");
    sandbox.writeFile(repo, "empty2link", "");
    sandbox.writeFile(repo, "mode.sh", "echo\n");
    sandbox.writeFile(repo, "run.sh", "echo\n");
    const std::string before = sandbox.commitAll(repo, "before");

    // The link goes first, since opening its path for writing would follow it to "target" and
    // leave the link in place.
    std::filesystem::remove(repo / "link2file");
    sandbox.writeFile(repo, "link2file", "a\nb\nc\n");
    link("file2link", "dest");
    std::filesystem::remove(repo / "link2empty");
    sandbox.writeFile(repo, "link2empty", "");
    link("empty2link", "tgt");
    executable("mode.sh");
    executable("run.sh");
    // Changes content as well as mode, unlike mode.sh. The rewrite has to keep the executable bit
    // set above, as its case expects 100755.
    sandbox.writeFile(repo, "run.sh", "echo\nexit\n");
    // Stages the working tree before file2sub is replaced directly in the index.
    sandbox.git(repo, { "add", "-A" });
    // A submodule in a file's place: the commit it records, as "git add" of a nested repository records it.
    std::filesystem::remove(repo / "file2sub");
    // Here before has to be a full commit id. The same id comes back in the expected line
    // "Subproject commit ...".
    sandbox.git(repo, { "update-index", "--add", "--cacheinfo", "160000," + before + ",file2sub" });
    // Commits the index as it stands. file2sub is no longer in the working tree, so staging
    // everything again would record it as deleted.
    sandbox.git(repo, { "commit", "-q", "-m", "after" });

    struct Case {
        std::string path;
        std::vector<std::string> oldLines, newLines;
        std::string oldMode, newMode;
        bool typeChange;
    };
    // The two cases with an empty side have lines in only one of git's two sections, yet must
    // still come back as one file with both modes. run.sh is the contrast: its mode changes but it
    // stays a regular file.
    const Case cases[] = {
        { "link2file", { "target" }, { "a", "b", "c" }, "120000", "100644", true },
        { "file2link", { "one", "two" }, { "dest" }, "100644", "120000", true },
        { "file2sub", { "x" }, { "Subproject commit " + before }, "100644", "160000", true },
        { "link2empty", { "t" }, {}, "120000", "100644", true },
        { "empty2link", {}, { "tgt" }, "100644", "120000", true },
        { "run.sh", { "echo" }, { "echo", "exit" }, "100644", "100755", false },
    };
    const std::string whole = sandbox.git(repo, { "diff", "--no-color", "--no-renames", before, "HEAD" });
    const std::vector<DiffFile> files = parseUnifiedDiff(whole);
    // Six cases and mode.sh make seven; a type change left as two files would raise the count.
    EXPECT_EQ(files.size(), std::size(cases) + 1) << "one file a path, mode.sh's without its name" << whole;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The whole diff, and the path's own as the pages ask for it.
        const auto found = std::ranges::find(files, c.path, &DiffFile::newPath);
        // Has to stop the test before *found is read.
        ASSERT_NE(found, files.end());
        const std::string own = sandbox.git(repo, { "diff", "--no-color", "--no-renames", before, "HEAD", "--", c.path });
        // The entry from the whole diff and the one parsed from the path's own diff must meet the
        // same expectations.
        for (const DiffFile& file : { *found, parseFileDiff(own) }) {
            test::expectConsistentNumbers(file);
            EXPECT_EQ(file.oldPath, c.path);
            EXPECT_EQ(file.newPath, c.path);
            EXPECT_EQ(file.oldMode, c.oldMode);
            EXPECT_EQ(file.newMode, c.newMode);
            EXPECT_EQ(file.changesType(), c.typeChange);
            const Sides sides = sidesOf(file);
            EXPECT_EQ(sides.oldLines, c.oldLines);
            EXPECT_EQ(sides.newLines, c.newLines);
        }
    }
    // The executable bit alone: its modes and nothing else.
    const DiffFile mode = parseFileDiff(sandbox.git(repo, { "diff", "--no-color", before, "HEAD", "--", "mode.sh" }));
    EXPECT_EQ(mode.oldMode, "100644");
    EXPECT_EQ(mode.newMode, "100755");
    EXPECT_TRUE(mode.changesMode());
    EXPECT_FALSE(mode.changesType());
    EXPECT_TRUE(mode.hunks.empty());
    // The one file without hunks is mode.sh, so link2empty and empty2link did keep the hunk of
    // their non-empty side.
    EXPECT_EQ(std::ranges::count_if(files, [](const DiffFile& file) { return file.hunks.empty(); }), 1);
}
