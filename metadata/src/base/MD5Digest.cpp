#include "kestrix/base/MD5Digest.h"

#include "kestrix/platform/Exceptions.h"

#include <openssl/evp.h>

namespace Kestrix::Exif {

TMD5Digest MD5Digest(std::span<const std::uint8_t> bytes) {
    TMD5Digest digest{};
    unsigned int size = 0;
    // Fails only when the crypto library cannot run at all.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 ||
        size != digest.size()) {
        throw EAssertionFailed();
    }
    return digest;
}

} // namespace Kestrix::Exif
