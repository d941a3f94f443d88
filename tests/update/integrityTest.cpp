/*
 * Checks the hashing and Base64 helpers that the update code relies on, against fixed digests and
 * tables of accepted and refused input. The same SHA-256 must come out of text, of a file and of
 * an open descriptor, and failures must show as an empty result or a mismatch. File tests share a
 * fixture that gives each one its own temporary folder and removes it afterwards.
 */
#include "update/integrity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>
#include <vector>

using namespace vantor::update;

namespace {

// Written out as constants so the hash functions are compared with known values and not merely
// with each other.
constexpr std::string_view emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr std::string_view abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class IntegrityFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test runs that execute side by side out of each
        // other's folders.
        m_folder = std::filesystem::temp_directory_path()
            / ("vantor-integrity-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path write(const std::string& name, std::string_view bytes)
    {
        auto path = m_folder / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is handed out.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path m_folder;
};

std::string upper(std::string_view text)
{
    std::string result(text);
    // Without the cast to unsigned char, a negative char value would be undefined behaviour in
    // std::toupper.
    for (auto& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

} // namespace

TEST(Integrity, HashesAndEncodesHex)
{
    const std::uint8_t bytes[] = { 0x00, 0xab };
    EXPECT_EQ(toHex(bytes, 2), "00ab");
    EXPECT_EQ(toHex(bytes, 0), "");
    EXPECT_EQ(sha256Hex(""), emptyDigest);
    EXPECT_EQ(sha256Hex("abc"), abcDigest);
    EXPECT_EQ(sha256Hex(std::string_view("a\0b", 3)), sha256Hex(std::string("a\0b", 3))); // bytes, not C text
    EXPECT_NE(sha256Hex(std::string_view("a\0b", 3)), sha256Hex("a"));
}

TEST_F(IntegrityFiles, HashesFilesLikeText)
{
    EXPECT_EQ(sha256File(write("empty", "")), emptyDigest);
    EXPECT_EQ(sha256File(write("abc", "abc")), abcDigest);
    // Larger than the read buffer and not a multiple of it.
    std::string big(65536 * 3 + 17, '\0');
    // The values step by 31 and wrap at 256 (7, 38, 69 and so on), so bytes that are dropped or
    // shifted within a block change the digest, which a uniform filling would partly hide.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + 7);
    EXPECT_EQ(sha256File(write("big", big)), sha256Hex(big));
    EXPECT_FALSE(sha256File(m_folder / "missing"));
    EXPECT_FALSE(sha256File(m_folder)); // a folder opens but cannot be read
}

TEST_F(IntegrityFiles, HashesADescriptorWithoutMovingIt)
{
    const auto path = write("abc", "abc");
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // With the position at 2, a plain read would see only "c". The full digest of "abc" shows that
    // the position is neither used nor, as the next lseek confirms, changed.
    ASSERT_EQ(::lseek(descriptor, 2, SEEK_SET), 2);
    EXPECT_EQ(sha256Descriptor(descriptor), abcDigest); // from offset 0 whatever the position
    EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 2);
    ::close(descriptor);
    EXPECT_FALSE(sha256Descriptor(descriptor));
}

TEST_F(IntegrityFiles, MatchesDigestsIgnoringCaseOnly)
{
    const auto path = write("abc", "abc");
    const std::string digest(abcDigest);
    struct Case {
        std::string expected;
        bool matches;
    };
    const Case cases[] = {
        { digest, true },
        { upper(digest), true },
        { digest + '\n', false },
        { ' ' + digest, false },
        { "sha256:" + digest, false },
        { digest.substr(0, 63), false },
        { "", false },
        { std::string(emptyDigest), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(sha256Matches(path, c.expected), c.matches);
    }
    // The digest of empty input is used on purpose: a file that cannot be opened must not pass as
    // an empty one.
    EXPECT_FALSE(sha256Matches(m_folder / "missing", emptyDigest));
}

TEST(Integrity, DecodesOnlyStrictPaddedBase64)
{
    struct Case {
        std::string_view text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // Empty text is valid and gives an empty vector, which differs from nullopt. "+/8=" has the
    // values 62, 63 and 60, whose bits form 0xfb 0xff. The byte 0xAF is '/' (0x2F) with the top
    // bit set, so it catches a decoder that masks or wrongly indexes high bytes; its literal is
    // split because the hex escape would otherwise swallow the '8'.
    const Case cases[] = {
        { "", std::vector<std::uint8_t> {} },
        { "AA==", std::vector<std::uint8_t> { 0x00 } },
        { "+/8=", std::vector<std::uint8_t> { 0xfb, 0xff } },
        { "YWJj", std::vector<std::uint8_t> { 'a', 'b', 'c' } },
        { "AA", std::nullopt },     // padding missing
        { "AA=", std::nullopt },    // padding short
        { "AA===", std::nullopt },  // padding long
        { "-_8=", std::nullopt },   // URL-safe alphabet
        { " AA==", std::nullopt },
        { "AA==\n", std::nullopt },
        { "YW\nJj", std::nullopt },
        { "YW Jj", std::nullopt },
        { "YW*j", std::nullopt },
        { "YWJj=", std::nullopt },
        { "+\xAF" "8=", std::nullopt }, // a byte from 0x80 on in place of '/'
        { "\x80\xFF\xC3\xA9", std::nullopt },
        { "A=A=", std::nullopt },     // padding inside the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeBase64(c.text), c.bytes);
    }
}

TEST(Integrity, InitialisesSodiumOnceForConcurrentCallers)
{
    // std::launch::async is needed for real concurrency; a deferred call would run inside get(),
    // one after another.
    std::vector<std::future<bool>> callers;
    for (int i = 0; i < 8; ++i)
        callers.push_back(std::async(std::launch::async, [] { return sodiumReady(); }));
    for (auto& caller : callers)
        EXPECT_TRUE(caller.get());
}
