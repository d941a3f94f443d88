#pragma once

#include "update/signatureVerifier.h"

#include <array>
#include <optional>
#include <string_view>

namespace vantor::update {

/**
 * Checks detached Ed25519 signatures (64 bytes) under one public key (32 bytes),
 * given as padded standard Base64. A key that does not decode to 32 bytes makes
 * every verification fail, as does a signature of any length but 64.
 */
class Ed25519SignatureVerifier final : public SignatureVerifier {
public:
    explicit Ed25519SignatureVerifier(std::string_view publicKeyBase64);

    /** The key decoded to 32 bytes; without it nothing verifies. */
    bool hasKey() const { return m_publicKey.has_value(); }

    bool verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature) override;

private:
    std::optional<std::array<std::uint8_t, 32>> m_publicKey;
};

} // namespace vantor::update
