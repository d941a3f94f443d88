#include "update/integrity.h"

#include "common/uniqueFd.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vantor::update {
namespace {

constexpr std::size_t hashBufferSize = 65536;

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool sodiumReady()
{
    // sodium_init returns 1 when another caller initialised it first; only a negative result fails.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string toHex(const std::uint8_t* bytes, std::size_t length)
{
    std::string hex(length * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, length);
    hex.resize(length * 2);
    return hex;
}

std::string sha256Hex(std::string_view bytes)
{
    sodiumReady();
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest {};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return toHex(digest.data(), digest.size());
}

std::optional<std::string> sha256Descriptor(int descriptor)
{
    sodiumReady();
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<std::uint8_t> buffer(hashBufferSize);
    off_t offset = 0;
    for (;;) {
        const ssize_t count = ::pread(descriptor, buffer.data(), buffer.size(), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt; // a directory, a vanished device, an I/O error
        if (count == 0)
            break;
        crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(count));
        offset += count;
    }
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest {};
    crypto_hash_sha256_final(&state, digest.data());
    return toHex(digest.data(), digest.size());
}

std::optional<std::string> sha256File(const std::filesystem::path& path)
{
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    return sha256Descriptor(file.get());
}

bool digestMatches(std::string_view digest, std::string_view expected)
{
    if (digest.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        if (lower(digest[i]) != lower(expected[i]))
            return false;
    }
    return true;
}

bool sha256Matches(const std::filesystem::path& path, std::string_view expected)
{
    const auto digest = sha256File(path);
    return digest && digestMatches(*digest, expected);
}

namespace {

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

/** The standard alphabet in groups of four, "=" only as the last one or two. libsodium's own check takes any byte from 0x80 on. */
bool isPaddedBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return false;
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    text.remove_suffix(padding);
    return std::all_of(text.begin(), text.end(), isBase64Character);
}

} // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text)
{
    if (text.empty())
        return std::vector<std::uint8_t> {}; // libsodium must not be handed an empty buffer's null pointer
    if (!isPaddedBase64(text) || !sodiumReady())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size());
    std::size_t length = 0;
    // No end pointer: libsodium then insists that the whole text is consumed.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
            sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

} // namespace vantor::update
