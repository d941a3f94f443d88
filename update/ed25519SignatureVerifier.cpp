/*
 * Decodes the public key once, at construction, and checks each signature against it; a bad key is
 * logged there and afterwards shows only as failed verifications.
 */
#include "update/ed25519SignatureVerifier.h"

#include "glimra/common/logging.h"
#include "update/integrity.h"

#include <sodium.h>

#include <algorithm>

namespace vantor::update {

static_assert(crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_BYTES == 64);

Ed25519SignatureVerifier::Ed25519SignatureVerifier(std::string_view publicKeyBase64)
{
    const auto key = decodeBase64(publicKeyBase64);
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) {
        glimra::logWarning() << "Ed25519SignatureVerifier: the update public key is not 32 bytes of Base64";
        return;
    }
    m_publicKey.emplace();
    std::ranges::copy(*key, m_publicKey->begin());
}

bool Ed25519SignatureVerifier::verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature)
{
    // The length is checked first because crypto_sign_verify_detached takes no signature size and
    // reads 64 bytes regardless.
    if (!m_publicKey || signature.size() != crypto_sign_BYTES || !sodiumReady())
        return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), m_publicKey->data()) == 0;
}

} // namespace vantor::update
