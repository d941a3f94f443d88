#pragma once

#include <cstdint>
#include <span>

namespace vantor::update {

/** Checks the feed's detached signature; called on a worker thread. */
class SignatureVerifier {
public:
    virtual ~SignatureVerifier() = default;

    /** True only when `signature` is valid for exactly `message` under the verifier's key. */
    virtual bool verify(std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature) = 0;
};

} // namespace vantor::update
