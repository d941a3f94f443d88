/*
 * Exercises the signed update check: a feed body and its detached signature, fetched from the feed
 * URL plus ".sig", pass from a fake fetcher to either the real Ed25519 verifier or a fake one, and
 * the result is compared with what a Linux x64 program should be told. The expected order is fetch
 * feed, fetch signature, decode and verify it, then parse the feed, and the error text shows at
 * which step a case stopped. Signatures are made in the tests from seeded key pairs, so no key
 * files are needed. The last test pins which characters count as surrounding blanks.
 */
#include "update/ed25519SignatureVerifier.h"
#include "update/fetchAppcast.h"
#include "update/integrity.h"
#include "updateFakes.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>

using namespace vantor::update;
using namespace vantor::update::testing;

namespace {

const std::string feedUrl = "https://updates.example.org/appcast.json";

// Entries that name no channel are expected to count as stable, so a stable check finds 1.4.0,
// while 9.0.0 shows up only for nightly. The deb artifact names no arch and must still match an
// x64 request. Neither 1.3.0 nor 9.0.0 lists an artifact.
const std::string feed = R"({"entries":[
  {"version":"1.4.0","artifacts":[
    {"os":"windows","arch":"x64","kind":"msi","url":"https://x/a.msi","sha256":"0000000000000000000000000000000000000000000000000000000000000000"},
    {"os":"linux","kind":"deb","url":"https://x/vantor_1.4.0.deb","sha256":"1111111111111111111111111111111111111111111111111111111111111111"}]},
  {"version":"1.3.0"},
  {"version":"9.0.0","channel":"nightly"}]})";

std::string toBase64(std::span<const std::uint8_t> bytes, int variant = sodium_base64_VARIANT_ORIGINAL)
{
    // The length sodium reports includes a terminating NUL, and the encoder writes that NUL into
    // the buffer. Three input bytes therefore need 5 characters here, and the resize below leaves
    // the 4 that belong to the text.
    std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

/** A fixed Ed25519 key pair, so signatures (deterministic in Ed25519) are the same on every run. */
struct SigningKey {
    // Sodium has to be initialised before its other functions are used, so readiness is checked
    // before the key pair is derived. The one byte fills the whole seed, which makes seeds 7 and 8
    // two different key pairs.
    explicit SigningKey(std::uint8_t seedByte)
    {
        EXPECT_TRUE(sodiumReady());
        std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed {};
        seed.fill(seedByte);
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
    }

    std::vector<std::uint8_t> sign(std::string_view message) const
    {
        std::vector<std::uint8_t> signature(crypto_sign_BYTES);
        // The length output may be null because a detached Ed25519 signature has the fixed size
        // crypto_sign_BYTES, which the vector already has.
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const std::uint8_t*>(message.data()),
            message.size(), secretKey.data());
        return signature;
    }

    std::string publicKeyBase64() const { return toBase64(publicKey); }

    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey {};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secretKey {};
};

// The defaults describe a program that has an update waiting: 1.3.0 on the stable channel, taking
// deb packages, against a feed that offers 1.4.0. A test overrides just the argument it is about.
// An unparsable running version throws from value() and fails the test.
CheckResult check(FakeFetcher& fetcher, SignatureVerifier& verifier, const std::string& url = feedUrl,
    const std::string& channel = "stable", std::string_view running = "1.3.0",
    ArtifactKind kind = ArtifactKind::deb)
{
    return fetchAppcast(fetcher, verifier, url, channel, parseVersion(running).value(),
        { ArtifactOs::linux, ArtifactArch::x64 }, kind);
}

} // namespace

TEST(FetchAppcast, AcceptsAFeedSignedWithTheKey)
{
    const SigningKey key(7);
    Ed25519SignatureVerifier verifier(key.publicKeyBase64());
    ASSERT_TRUE(verifier.hasKey());
    FakeFetcher fetcher;
    fetcher.serve(feedUrl, feed);
    fetcher.serve(feedUrl + ".sig", "  " + toBase64(key.sign(feed)) + "\r\n"); // surrounding whitespace is fine

    const auto result = check(fetcher, verifier);
    EXPECT_TRUE(result.ok) << result.error;
    ASSERT_TRUE(result.entry);
    EXPECT_EQ(versionToString(result.entry->version), "1.4.0");
    EXPECT_TRUE(result.newer);
    ASSERT_TRUE(result.artifact);
    EXPECT_EQ(result.artifact->url, "https://x/vantor_1.4.0.deb");
    EXPECT_EQ(fetcher.fetched(), (std::vector<std::string> { feedUrl, feedUrl + ".sig" }));
}

TEST(FetchAppcast, RejectsEveryTamperedFeedOrSignatureBeforeParsing)
{
    const SigningKey key(7);
    const SigningKey otherKey(8);
    const auto good = key.sign(feed);
    const auto goodText = toBase64(good);
    // The URL-safe case below only differs when the text uses "+" or "/"; this key's signature does.
    ASSERT_NE(goodText.find_first_of("+/"), std::string::npos);
    auto flippedFeed = feed;
    // Turns the character '1' (0x31) into '0' (0x30), so the version reads 0.4.0. The feed stays
    // well-formed JSON, which means that only the signature check can reject it.
    flippedFeed[feed.find("1.4.0")] ^= 0x01;

    struct Case {
        std::string name;
        std::string feedBody;
        std::string signatureBody;
        std::string error;
    };
    // The two errors separate the stages. Text that is not strict padded Base64 is "malformed";
    // text that decodes but does not verify is a failed verification. A 64-byte signature encodes
    // to 88 characters including "==", so the unpadded case has 86. Empty or blank text decodes to
    // zero bytes and therefore fails at verification, not at decoding.
    const Case cases[] = {
        { "flipped feed byte", flippedFeed, goodText, "appcast signature verification failed" },
        { "feed with trailing newline", feed + "\n", goodText, "appcast signature verification failed" },
        { "other key", feed, toBase64(otherKey.sign(feed)), "appcast signature verification failed" },
        { "63-byte signature", feed, toBase64(std::span(good).first(63)), "appcast signature verification failed" },
        { "65-byte signature", feed, toBase64(std::vector<std::uint8_t>(65, 1)), "appcast signature verification failed" },
        { "empty signature", feed, "", "appcast signature verification failed" },
        { "only whitespace", feed, " \r\n\t", "appcast signature verification failed" },
        { "unpadded", feed, toBase64(good, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), "malformed appcast signature" },
        { "URL-safe", feed, toBase64(good, sodium_base64_VARIANT_URLSAFE), "malformed appcast signature" },
        { "line break inside", feed, goodText.substr(0, 40) + "\n" + goodText.substr(40), "malformed appcast signature" },
        { "flipped signature bit", feed,
            [&] {
                auto bad = good;
                bad[10] ^= 0x20;
                return toBase64(bad);
            }(),
            "appcast signature verification failed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ed25519SignatureVerifier verifier(key.publicKeyBase64());
        FakeFetcher fetcher;
        fetcher.serve(feedUrl, c.feedBody);
        fetcher.serve(feedUrl + ".sig", c.signatureBody);
        const auto result = check(fetcher, verifier);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.entry); // nothing of the feed was read
        EXPECT_FALSE(result.artifact);
        EXPECT_FALSE(result.newer);
    }
}

TEST(FetchAppcast, VerifierWithoutAUsableKeyRejectsEverything)
{
    const SigningKey key(7);
    const auto signature = key.sign(feed);
    // An Ed25519 public key has 32 bytes, so the 31-byte and 33-byte keys decode but have the
    // wrong length. Unlike the signature text, the key text is not trimmed: a trailing newline
    // alone makes it unusable. The signature offered below is genuine, so a refusal can only come
    // from the key.
    const std::string keys[] = {
        "",
        toBase64(std::span(key.publicKey).first(31)),
        toBase64(std::vector<std::uint8_t>(33, 1)),
        toBase64(key.publicKey, sodium_base64_VARIANT_ORIGINAL_NO_PADDING),
        key.publicKeyBase64() + "\n",
    };
    for (const auto& text : keys) {
        SCOPED_TRACE(text);
        Ed25519SignatureVerifier verifier(text);
        EXPECT_FALSE(verifier.hasKey());
        EXPECT_FALSE(verifier.verify({ reinterpret_cast<const std::uint8_t*>(feed.data()), feed.size() }, signature));
    }
}

TEST(FetchAppcast, ReportsFetchFailuresInOrder)
{
    FakeVerifier verifier;
    {
        // The signature is served here although it must not be requested, so a fetch of it would
        // show up in the list of fetched URLs instead of as a second error.
        FakeFetcher fetcher;
        fetcher.fail(feedUrl, "connection refused");
        fetcher.serve(feedUrl + ".sig", "good");
        const auto result = check(fetcher, verifier);
        EXPECT_EQ(result.error, "could not fetch appcast: connection refused");
        EXPECT_EQ(fetcher.fetched(), std::vector<std::string> { feedUrl }); // no signature fetch
    }
    {
        FakeFetcher fetcher;
        fetcher.serve(feedUrl, feed);
        const auto result = check(fetcher, verifier);
        EXPECT_EQ(result.error, "could not fetch appcast signature: 404 not found");
    }
    // Neither block got as far as having both bodies, so there was nothing to verify.
    EXPECT_EQ(verifier.calls, 0);
}

TEST(FetchAppcast, HandsTheExactBytesToTheVerifierAndParsesOnlyAfterIt)
{
    FakeVerifier verifier;
    verifier.acceptedSignature = "ok!"; // "b2sh" in Base64
    FakeFetcher fetcher;
    const std::string url = feedUrl + "?token=a/b";
    fetcher.serve(url, "\n{not json");
    fetcher.serve(url + ".sig", "b2sh");
    const auto result = check(fetcher, verifier, url);
    // The parse error proves that verification passed first. The leading newline must reach the
    // verifier untouched, because a signature covers the exact bytes and trimming the feed would
    // invalidate genuine ones.
    EXPECT_EQ(result.error, "malformed appcast");
    EXPECT_EQ(verifier.lastMessage, "\n{not json");
    EXPECT_EQ(fetcher.fetched().back(), url + ".sig"); // the suffix lands after the query
}

TEST(FetchAppcast, ReportsWhatTheChannelOffers)
{
    struct Case {
        std::string name;
        std::string channel;
        std::string running;
        ArtifactKind kind;
        std::string entry; // empty: none
        bool newer;
        bool artifact;
    };
    // An artifact is reported only along with a newer version: for "same version" the feed has a
    // fitting deb, yet none is expected. A newer entry lacking a fitting artifact keeps newer
    // true, and a channel with no entries is still a successful check, with ok true and no error.
    const Case cases[] = {
        { "newer with artifact", "stable", "1.3.0", ArtifactKind::deb, "1.4.0", true, true },
        { "pre-release of the same numbers is older", "stable", "1.4.0-rc.1", ArtifactKind::deb, "1.4.0", true, true },
        { "same version", "stable", "1.4.0", ArtifactKind::deb, "1.4.0", false, false },
        { "running is newer", "stable", "2.0.0", ArtifactKind::deb, "1.4.0", false, false },
        { "no artifact of that kind", "stable", "1.3.0", ArtifactKind::rpm, "1.4.0", true, false },
        { "other channels only", "beta", "1.3.0", ArtifactKind::deb, "", false, false },
        { "newer entry without artifacts", "nightly", "1.3.0", ArtifactKind::deb, "9.0.0", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVerifier verifier;
        FakeFetcher fetcher;
        fetcher.serve(feedUrl, feed);
        fetcher.serve(feedUrl + ".sig", "Z29vZA=="); // "good"
        const auto result = check(fetcher, verifier, feedUrl, c.channel, c.running, c.kind);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.entry ? versionToString(result.entry->version) : "", c.entry);
        EXPECT_EQ(result.newer, c.newer);
        EXPECT_EQ(result.artifact.has_value(), c.artifact);
    }
}

TEST(TrimWhitespace, DropsOnlySurroundingBlanks)
{
    EXPECT_EQ(trimWhitespace(" \t\r\nab c\r\n"), "ab c");
    EXPECT_EQ(trimWhitespace(" \r\n\t"), "");
    EXPECT_EQ(trimWhitespace(""), "");
    EXPECT_EQ(trimWhitespace("\vx\f"), "\vx\f"); // only space, tab, CR and LF count
}
