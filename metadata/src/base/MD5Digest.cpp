#include "kestrix/base/MD5Digest.h"

#include "kestrix/platform/Exceptions.h"

#include <openssl/evp.h>

namespace Kestrix::Exif {

namespace {

// Looked up once: finding the algorithm costs more than hashing a block of
// IPTC data. Never freed, as the crypto library keeps it to the end anyway.
const EVP_MD* MD5Algorithm() {
    static const EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return algorithm;
}

} // namespace

TMD5Digest MD5Digest(std::span<const std::uint8_t> bytes) {
    TMD5Digest digest{};
    unsigned int size = 0;
    const EVP_MD* const algorithm = MD5Algorithm();
    // Fails only when the crypto library cannot run at all.
    if (algorithm == nullptr ||
        EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, algorithm, nullptr) != 1 ||
        size != digest.size()) {
        throw EAssertionFailed();
    }
    return digest;
}

} // namespace Kestrix::Exif
