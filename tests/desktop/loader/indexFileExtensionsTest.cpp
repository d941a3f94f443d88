// The extensions of index files real git writes, in every form it writes
// them: the loader refreshes a copy of an index only when git writes back all
// it holds, so a misread form must come out as no answer, never as a list
// that leaves out what git would drop.

#include "desktop/loader/indexFileExtensions.h"

#include "tests/support/gitTest.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using vantor::desktop::indexFileExtensions;
namespace fs = std::filesystem;

namespace {

// The tests read the index file's bytes straight from disk after the real git has written them, so
// the expected lists record git's own behaviour.
class IndexFileExtensionsTest : public vantor::testing::GitTest {
protected:
    /** A repository of `format` with a folder, files and a commit, whose index has its cached trees. */
    fs::path committedRepository(const std::string& name, const std::string& format = "sha1")
    {
        const fs::path repo = sandbox.path(name);
        // The object format is fixed when a repository is created, so a case in another format
        // needs a repository of its own.
        sandbox.git(sandbox.root(), {"init", "-q", "-b", "main", "--object-format=" + format, repo.string()});
        sandbox.writeFile(repo, "a.txt", "a\n");
        sandbox.writeFile(repo, "folder/b.txt", "b\n");
        sandbox.writeFile(repo, "folder/deeper/c.txt", "c\n");
        sandbox.commitAll(repo, "first");
        return repo;
    }

    std::string indexOf(const fs::path& repo) { return sandbox.readFile(repo, ".git/index"); }
};

} // namespace

TEST_F(IndexFileExtensionsTest, ReadsTheExtensionsOfEveryFormGitWrites)
{
    // `make` runs after the first commit and brings the index into the form under test;
    // `extensions` is compared in file order, so a swapped pair fails too.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::vector<std::string> extensions;
        const char* format = "sha1";
    };
    // 30 folders of 150 letters and a slash, then "file.txt": 30 * 151 + 8 = 4538 bytes.
    const std::string longName = [] {
        std::string name;
        for (int i = 0; i < 30; ++i) {
            name.append(150, char('a' + i % 26));
            name += '/';
        }
        return name + "file.txt"; // past the 4095 bytes an entry's length field holds
    }();
    const Case cases[] = {
        {"version 2", [](const fs::path&) {}, {"TREE"}},
        {"version 3: an intent-to-add entry has extended flags",
         [&](const fs::path& repo) {
             sandbox.writeFile(repo, "intended.txt", "i\n");
             sandbox.git(repo, {"add", "-N", "intended.txt"});
         },
         {"TREE"}},
        {"version 4: names compressed against the previous one",
         [&](const fs::path& repo) { sandbox.git(repo, {"update-index", "--index-version", "4"}); }, {"TREE"}},
        {"SHA-256 ids", [](const fs::path&) {}, {"TREE"}, "sha256"},
        {"a name longer than its length field",
         [&](const fs::path& repo) {
             // hash-object ends its output with a newline, which must be cut off before the id
             // goes between the commas of --cacheinfo.
             const std::string blob = sandbox.git(repo, {"hash-object", "-w", "a.txt"});
             // --cacheinfo puts the entry in the index alone, so no file with so long a path has
             // to exist on disk.
             sandbox.git(repo, {"update-index", "--add", "--cacheinfo", "100644," + blob.substr(0, blob.size() - 1) + "," + longName});
         },
         {"TREE"}},
        {"a split index", [&](const fs::path& repo) { sandbox.git(repo, {"update-index", "--split-index"}); }, {"link", "TREE"}},
        {"the untracked cache",
         [&](const fs::path& repo) {
             sandbox.git(repo, {"-c", "core.untrackedCache=true", "status", "--porcelain"});
         },
         {"TREE", "UNTR"}},
        {"entry offsets and their end",
         [&](const fs::path& repo) {
             // git writes the offset table only when it uses more than one thread, hence
             // index.threads; --force-write-index makes it write although no entry changed.
             sandbox.git(repo, {"-c", "index.recordOffsetTable=true", "-c", "index.recordEndOfIndexEntries=true",
                                "-c", "index.threads=2", "update-index", "--force-write-index"});
         },
         {"IEOT", "TREE", "EOIE"}},
        {"a resolved conflict",
         [&](const fs::path& repo) {
             sandbox.git(repo, {"checkout", "-q", "-b", "other"});
             sandbox.commitFile(repo, "a.txt", "other\n", "other");
             sandbox.git(repo, {"checkout", "-q", "main"});
             sandbox.commitFile(repo, "a.txt", "main\n", "main");
             // The merge must stop on a.txt, which both branches changed: adding the file
             // afterwards turns its conflict stages into the REUC record.
             EXPECT_NE(sandbox.tryGit(repo, {"merge", "other"}).exitCode, 0);
             sandbox.writeFile(repo, "a.txt", "both\n");
             sandbox.git(repo, {"add", "a.txt"});
         },
         {"TREE", "REUC"}},
        {"a sparse index",
         [&](const fs::path& repo) {
             // "folder" lies outside the cone, so its entries collapse into one directory entry,
             // which sdir announces.
             sandbox.git(repo, {"sparse-checkout", "set", "--cone", "--sparse-index", "elsewhere"});
         },
         {"TREE", "sdir"}},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path repo = committedRepository("repo" + std::to_string(made++), c.format);
        c.make(repo);
        // The width of an id is passed in to match the repository's format: 20 bytes for SHA-1, 32
        // for SHA-256.
        const auto extensions = indexFileExtensions(indexOf(repo), std::string(c.format) == "sha1" ? 20 : 32);
        ASSERT_TRUE(extensions.has_value());
        EXPECT_EQ(*extensions, c.extensions);
    }
}

TEST_F(IndexFileExtensionsTest, AnIndexNotWhollyAsGitWritesItHasNoAnswer)
{
    const fs::path repo = committedRepository("repo");
    const std::string index = indexOf(repo);
    // The unchanged bytes must be readable first, or the cases below could have no answer for some
    // other reason.
    ASSERT_TRUE(indexFileExtensions(index, 20).has_value());
    std::string laterVersion = index;
    // Bytes 4 to 7 hold the version, highest byte first, so setting the last one turns version 2
    // into 5.
    laterVersion[7] = 5;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t idBytes;
    };
    // The header takes 12 bytes, so a cut at 40 ends 28 bytes into the first entry; dropping one
    // byte only shortens the closing checksum.
    const Case cases[] = {
        {"read for another object format", index, 32},
        {"cut short", index.substr(0, index.size() - 1), 20},
        {"cut in an entry", index.substr(0, 40), 20},
        {"a later version", laterVersion, 20},
        {"no index", "DIRD" + index.substr(4), 20},
        {"empty", "", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list would fail here: it would mean an index without extensions, not one that
        // could not be read.
        EXPECT_EQ(indexFileExtensions(c.bytes, c.idBytes), std::nullopt);
    }
}
