#pragma once

// Digests and encodings behind the update checks, all on libsodium: SHA-256 of
// text and files as lower-case hexadecimal, a case-insensitive digest match,
// and strict Base64 decoding for the feed's detached signature.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::update {

/** libsodium is initialised (once per process, thread-safe) and usable. */
bool sodiumReady();

/** 64 lower-case hexadecimal digits. */
std::string sha256Hex(std::string_view bytes);

/** Two lower-case hexadecimal digits per byte. */
std::string toHex(const std::uint8_t* bytes, std::size_t length);

/** Hashes a file in one pass through a 64 KiB buffer; no value when it cannot be read. */
std::optional<std::string> sha256File(const std::filesystem::path& path);

/**
 * Hashes everything an open descriptor reads from offset 0 to its end, without
 * moving its file offset. No value on a read error.
 */
std::optional<std::string> sha256Descriptor(int descriptor);

/** `digest` equals `expected` ignoring letter case; nothing else is tolerated (no blanks, no prefix). */
bool digestMatches(std::string_view digest, std::string_view expected);

/** The file's SHA-256 matches `expected` (see digestMatches); false when the file cannot be read. */
bool sha256Matches(const std::filesystem::path& path, std::string_view expected);

/**
 * Standard Base64 ("+", "/", "=" padding required) with nothing else in the
 * text, not even a line break. No value for anything else.
 */
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace vantor::update
