/*
 * Follows an installer from its download address to the moment it is launched. A file name is
 * taken from the URL and confined to a version folder, the folder is made private, and
 * downloadUpdate has a fetcher write a temporary file there that gets its final name once its
 * digest matches. InstallerFile then checks the staged file again and hands out a descriptor to a
 * sealed copy in memory, so later changes on disk do not reach what runs. FakeFetcher takes the
 * place of the network, and the tests that touch the disk work in a folder of their own.
 */
#include "update/downloadUpdate.h"
#include "update/installerFile.h"
#include "update/integrity.h"
#include "update/privateFolder.h"
#include "updateFakes.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantor::update;
using namespace vantor::update::testing;

namespace {

// Gives each test an empty folder and removes it afterwards, even when the test has failed.
class DownloadFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart, the test name keeps
        // the tests of one program apart.
        m_root = std::filesystem::temp_directory_path()
            / ("vantor-download-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was killed may have left a folder of this name.
        // These calls throw on failure, so a test does not start on old content.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Removing a folder's content takes write and search permission on it, so the owner's
        // rights are restored first in case a test took them away. Errors are ignored because
        // cleaning up should not change the test's result.
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_root, ignored);
    }

    // Uses lstat, so a symbolic link would report itself and not its target. The mask removes the
    // file type and keeps the set-id and sticky bits: a private folder's 040700 becomes 0700,
    // while a stray set-group-id bit would show as 02700.
    static unsigned mode(const std::filesystem::path& path)
    {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }

    // Hidden files are listed too, so a forgotten temporary file shows up whatever its name. The
    // order of a directory iterator is unspecified, hence the sort. Throws when the folder does
    // not exist.
    static std::vector<std::string> entries(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    // Downloads from the one address that the tests serve, so a different address in serve() would
    // make the download fail. A declaredSize of 0 means that the feed declared none. The flag
    // passed last starts out false and is not set by any test here.
    DownloadResult run(FakeFetcher& fetcher, const std::filesystem::path& destination, const std::string& sha256,
        std::uint64_t declaredSize = 0, const std::function<void(DownloadProgress)>& progress = [](DownloadProgress) {})
    {
        return downloadUpdate(fetcher, "https://x/vantor.deb", destination, sha256, declaredSize, progress,
            std::make_shared<std::atomic<bool>>(false));
    }

    std::filesystem::path m_root;
};

// Served, stored and hashed, but not run; the test that launches something brings its own script.
const std::string installer = "#!/bin/sh\necho installing\n";

} // namespace

TEST(InstallerFileName, TakesTheLastPathSegmentBeforeTheQuery)
{
    struct Case {
        std::string url;
        ArtifactKind kind;
        std::string name;
    };
    // The query is cut off before the last slash is looked for; otherwise the first case would
    // give "b". When nothing is left, the name is "update" with the kind's extension. A name found
    // in the URL is used as it is, fragment and percent signs included, so it still has to pass
    // confinedDownloadPath.
    const Case cases[] = {
        { "https://x.org/dl/app-1.2.3.msi?sig=a/b", ArtifactKind::msi, "app-1.2.3.msi" }, // "/" in the query ignored
        { "app.deb?x", ArtifactKind::deb, "app.deb" },
        { "app.deb", ArtifactKind::deb, "app.deb" },
        { "https://x.org/dl/", ArtifactKind::exe, "update.exe" },
        { "https://x.org/dl/?name=a.deb", ArtifactKind::deb, "update.deb" },
        { "?a/b", ArtifactKind::deb, "update.deb" },
        { "", ArtifactKind::rpm, "update.rpm" },
        { "https://x.org/a%2Fb.deb#frag", ArtifactKind::deb, "a%2Fb.deb#frag" }, // no decoding
        { "https://x.org/dl/..", ArtifactKind::deb, ".." },                      // refused later
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(installerFileName(c.url, c.kind), c.name);
    }
}

TEST(ConfinedDownloadPath, RefusesNamesThatLeaveTheDownloadFolder)
{
    const std::filesystem::path dir = "/home/u/.local/share/vantor/updates";
    EXPECT_EQ(confinedDownloadPath(dir, "1.4.0", "vantor.deb"), dir / "1.4.0" / "vantor.deb");
    // Dots are harmless inside a longer name; just a component that is exactly "." or ".." leads
    // elsewhere.
    EXPECT_EQ(confinedDownloadPath(dir, "1.4.0-..", "..vantor"), dir / "1.4.0-.." / "..vantor");
    // Both parts are checked, since the version comes from the feed as well: "1.0.0/../../.."
    // would climb from the updates folder to /home/u/.local/share. A backslash is refused although
    // Linux allows it in names. The string_view with a NUL needs its explicit length, or it would
    // end after "a".
    const std::pair<std::string_view, std::string_view> refused[] = {
        { "1.4.0", ".." },
        { "1.4.0", "." },
        { "1.4.0", "" },
        { "1.4.0", "a\\..\\b" },
        { "1.4.0", "a/b" },
        { "1.4.0", std::string_view("a\0b", 3) },
        { "..", "vantor.deb" },
        { "1.0.0/../../..", "vantor.deb" },
    };
    for (const auto& [folder, file] : refused) {
        SCOPED_TRACE(std::string(folder) + " | " + std::string(file));
        EXPECT_FALSE(confinedDownloadPath(dir, folder, file));
    }
    EXPECT_FALSE(confinedDownloadPath("", "1.4.0", "vantor.deb"));
}

TEST_F(DownloadFolder, MakesPrivateFoldersAndNarrowsExistingOnes)
{
    // Both levels are missing at first, and the one in between has to become private too, not just
    // the last.
    const auto nested = m_root / "a" / "b";
    ASSERT_TRUE(makePrivateFolder(nested));
    EXPECT_EQ(mode(m_root / "a"), 0700u);
    EXPECT_EQ(mode(nested), 0700u);

    const auto open = m_root / "open";
    // The mode is set by a separate chmod because the umask would usually narrow the one given at
    // creation.
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0777);
    ASSERT_TRUE(makePrivateFolder(open));
    EXPECT_EQ(mode(open), 0700u);

    // The link leads to a folder that was accepted a moment ago, so the refusal can only be about
    // the link itself.
    std::filesystem::create_directory_symlink(open, m_root / "link");
    const auto linked = makePrivateFolder(m_root / "link");
    ASSERT_FALSE(linked);
    EXPECT_NE(linked.error().find("is not a folder of this user"), std::string::npos) << linked.error();

    std::ofstream(m_root / "file") << "x";
    EXPECT_FALSE(makePrivateFolder(m_root / "file"));
    EXPECT_FALSE(makePrivateFolder(m_root / "file" / "below"));
}

TEST_F(DownloadFolder, VerifiedDownloadIsRenamedIntoAPrivateFolder)
{
    FakeFetcher fetcher;
    fetcher.serve("https://x/vantor.deb", installer);
    const auto destination = m_root / "updates" / "1.4.0" / "vantor.deb";
    const auto result = run(fetcher, destination, sha256Hex(installer));
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.verified);
    EXPECT_EQ(result.path, destination);
    EXPECT_EQ(sha256File(destination), sha256Hex(installer));
    EXPECT_EQ(mode(destination.parent_path()), 0700u);
    // A single entry shows that the temporary file was renamed and not copied.
    EXPECT_EQ(entries(destination.parent_path()), std::vector<std::string> { "vantor.deb" });
    // The fetcher wrote a temporary file beside the destination, never the destination itself.
    ASSERT_EQ(fetcher.downloads().size(), 1u);
    // Being in the same folder puts both names on one file system, where a rename replaces the
    // destination in one step.
    const auto written = fetcher.downloads()[0].destination;
    EXPECT_EQ(written.parent_path(), destination.parent_path());
    EXPECT_NE(written, destination);
}

// ok and verified answer different questions: ok stays true when the transfer worked and the
// digest did not match. A caller has to look at verified before using the file.
TEST_F(DownloadFolder, FailedOrTamperedDownloadsLeaveNoFile)
{
    struct Case {
        std::string name;
        bool serve;
        bool writeFile;
        std::string sha256;
        bool ok;
        std::string error;
    };
    // In the second case the fetcher reports success without having written anything, which has to
    // end like a wrong digest and not like a verified download.
    const Case cases[] = {
        { "tampered", true, true, sha256Hex("something else"), true, "checksum verification failed" },
        { "success without a file", true, false, sha256Hex(installer), true, "checksum verification failed" },
        { "download failed", false, true, sha256Hex(installer), false, "404 not found" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFetcher fetcher;
        if (c.serve)
            fetcher.serve("https://x/vantor.deb", installer);
        fetcher.writeFile = c.writeFile;
        const auto folder = m_root / c.name;
        const auto result = run(fetcher, folder / "vantor.deb", c.sha256);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_FALSE(result.verified);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(std::filesystem::is_directory(folder)); // the version folder stays
        EXPECT_TRUE(entries(folder).empty());
    }
}

// The size is checked twice: against the progress reports while data arrives, and against the
// finished file for a fetcher that reports nothing.
TEST_F(DownloadFolder, ADownloadPastItsSizeIsStoppedAndLeavesNoFile)
{
    const std::string body(100, 'x');
    struct Case {
        std::string name;
        std::uint64_t declaredSize;
        std::uint64_t progressReports;
        std::function<void(const std::filesystem::path&)> beforeDownload;
        std::string error; // empty: the download succeeds
        std::uint64_t lastReport;
    };
    // Ten reports for 100 bytes come every 10 bytes. With 40 declared, the report of 40 is still
    // allowed and the one of 50 stops the download, so 50 is the last one seen. Without a declared
    // size the general limit applies; resize_file reaches it by extending the file, without
    // writing 4 GiB of data.
    const Case cases[] = {
        { "exactly as declared", 100, 10, {}, "", 100 },
        { "stopped at the first report past the size", 40, 10, {},
            "the download is larger than the 40 bytes the update feed declared", 50 },
        { "no reports, a file past the size", 40, 0, {},
            "the download is larger than the 40 bytes the update feed declared", 0 },
        { "no declared size, a file past 4 GiB", 0, 0,
            [](const std::filesystem::path& file) { std::filesystem::resize_file(file, largestArtifactSize + 1); },
            "the download is larger than 4 GiB, more than any installer", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFetcher fetcher;
        fetcher.serve("https://x/vantor.deb", body);
        fetcher.progressReports = c.progressReports;
        fetcher.beforeDownload = c.beforeDownload;
        // When the hook has made the file large, the fetcher must not write the 100-byte body over
        // it.
        fetcher.writeFile = !c.beforeDownload;
        std::uint64_t lastReport = 0;
        const auto folder = m_root / c.name;
        const auto result = run(fetcher, folder / "vantor.deb", sha256Hex(body), c.declaredSize,
            [&](DownloadProgress progress) { lastReport = progress.received; });
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.ok, c.error.empty());
        EXPECT_EQ(lastReport, c.lastReport); // the fetcher was stopped there
        EXPECT_EQ(entries(folder), c.error.empty() ? std::vector<std::string> { "vantor.deb" } : std::vector<std::string> {});
    }
}

TEST_F(DownloadFolder, AFolderThatCannotBeMadePrivateFailsTheDownload)
{
    FakeFetcher fetcher;
    fetcher.serve("https://x/vantor.deb", installer);
    // A regular file stands where a parent folder would have to be, so creating the path fails
    // whatever rights the test runs with.
    std::ofstream(m_root / "blocker") << "x";
    const auto result = run(fetcher, m_root / "blocker" / "1.4.0" / "vantor.deb", sha256Hex(installer));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cannot create download folder"), std::string::npos) << result.error;
    // The folder is prepared before the fetcher is asked, so nothing is transferred that could not
    // be stored.
    EXPECT_TRUE(fetcher.downloads().empty());
}

TEST_F(DownloadFolder, InstallerFileOpensOnlyTheVerifiedRegularFile)
{
    const auto path = m_root / "vantor.deb";
    // The temporary stream is closed at the end of the statement, so the content is complete on
    // disk before it is hashed.
    std::ofstream(path) << installer;
    const auto digest = sha256Hex(installer);

    auto file = InstallerFile::openVerified(path, digest);
    ASSERT_TRUE(file);
    EXPECT_GE(file->descriptor(), 0);
    EXPECT_EQ(sha256Descriptor(file->descriptor()), digest);

    // Tampered is kept for a regular file with the wrong content. Whatever is not a regular file
    // counts as Missing, even a link to the very file that has just been verified.
    EXPECT_EQ(InstallerFile::openVerified(path, sha256Hex("other")).error(), InstallerFile::Problem::Tampered);
    EXPECT_EQ(InstallerFile::openVerified(m_root / "missing", digest).error(), InstallerFile::Problem::Missing);
    EXPECT_EQ(InstallerFile::openVerified(m_root, digest).error(), InstallerFile::Problem::Missing);
    std::filesystem::create_symlink(path, m_root / "link.deb");
    EXPECT_EQ(InstallerFile::openVerified(m_root / "link.deb", digest).error(), InstallerFile::Problem::Missing);
    // A FIFO where the installer should be: refused at once (a blocking open would wait for a writer forever).
    ASSERT_EQ(::mkfifo((m_root / "fifo.deb").c_str(), 0600), 0);
    EXPECT_EQ(InstallerFile::openVerified(m_root / "fifo.deb", digest).error(), InstallerFile::Problem::Missing);

    EXPECT_TRUE(installerPresent(path));
    EXPECT_FALSE(installerPresent(m_root / "missing"));
}

TEST_F(DownloadFolder, AnInstallerThatCannotBeCopiedIntoSealedMemoryIsNotCalledTampered)
{
    // Stand-ins for kernels that cannot give the sealed copy; 0x10 asks for an executable memfd.
    struct Case {
        std::string name;
        InstallerFile::MemoryFileMaker makeMemoryFile;
        std::optional<InstallerFile::Problem> problem; // none: opened
    };
    // Each maker takes the place of memfd_create and fails as it does, with -1 and errno. The last
    // case and the EACCES one differ just in errno: EINVAL means the flag is unknown, so the call
    // is repeated without it, while EACCES is final although a repeated call would succeed here.
    // In the sealing case the file is created, but Linux lets no seals be added without
    // MFD_ALLOW_SEALING.
    const Case cases[] = {
        { "no memfd", [](const char*, unsigned int) { return errno = ENOSYS, -1; }, InstallerFile::Problem::NoSealedCopy },
        { "no descriptor left", [](const char*, unsigned int) { return errno = EMFILE, -1; },
            InstallerFile::Problem::NoSealedCopy },
        { "executable memfds refused",
            [](const char* name, unsigned int flags) { return flags & 0x10U ? (errno = EACCES, -1) : ::memfd_create(name, flags); },
            InstallerFile::Problem::NoSealedCopy },
        { "no sealing", [](const char* name, unsigned int flags) { return ::memfd_create(name, flags & ~MFD_ALLOW_SEALING & ~0x10U); },
            InstallerFile::Problem::NoSealedCopy },
        { "a kernel that predates the executable flag",
            [](const char* name, unsigned int flags) { return flags & 0x10U ? (errno = EINVAL, -1) : ::memfd_create(name, flags); },
            std::nullopt },
    };
    const auto path = m_root / "vantor.deb";
    std::ofstream(path) << installer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = InstallerFile::openVerified(path, sha256Hex(installer), c.makeMemoryFile);
        if (c.problem)
            EXPECT_EQ(file.error(), *c.problem);
        else
            EXPECT_TRUE(file);
        // A failed copy says nothing about the download, so the file has to remain for another
        // attempt.
        EXPECT_EQ(sha256File(path), sha256Hex(installer)); // the staged file is left as it was
    }
}

TEST_F(DownloadFolder, WhatLaunchesIsTheVerifiedInstallerWhateverTheStagedFileBecomes)
{
    // The installer records the bytes it was started from.
    const auto path = m_root / "vantor-installer.sh";
    // The script copies its own file, $0, to the path given as $1, so the record shows which bytes
    // the shell was given.
    const std::string verified = "#!/bin/sh\ncat \"$0\" > \"$1\"\n";
    std::ofstream(path, std::ios::binary) << verified;
    auto file = InstallerFile::openVerified(path, sha256Hex(verified));
    ASSERT_TRUE(file);

    // After the check the staged file is rewritten in place, as anything running as this user could.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "#!/bin/sh\necho tampered > \"$1\"\n";
    // Names this process by its id, because /proc/self would mean the shell once the shell opens
    // it. The path works only while file is alive and holds the descriptor. The rewrite above kept
    // the same inode, so a descriptor to the staged file itself would now lead to the tampered
    // script.
    const std::string launched = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(file->descriptor());
    const auto record = m_root / "ran";
    const auto result = vantor::testing::runProcess({ "/bin/sh", launched, record.string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ifstream ran(record, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ran), {}), verified);

    // Nor can anyone write the copy itself, through the descriptor or a new one.
    EXPECT_EQ(::ftruncate(file->descriptor(), 0), -1);
    EXPECT_EQ(::pwrite(file->descriptor(), "x", 1, 0), -1);
    // Opening through /proc creates a new open file with its own access mode, so a read-only
    // descriptor alone would not prevent writing. Seals belong to the memory file and hold for
    // every descriptor; the open may succeed, but the write has to fail.
    const int reopened = ::open(launched.c_str(), O_WRONLY | O_CLOEXEC);
    if (reopened >= 0) {
        EXPECT_EQ(::write(reopened, "x", 1), -1);
        ::close(reopened);
    }
    EXPECT_EQ(sha256Descriptor(file->descriptor()), sha256Hex(verified));
}
