// The MD5 digest, which Photoshop's IPTC digest resource holds.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Kestrix::Exif {

using TMD5Digest = std::array<std::uint8_t, 16>;

TMD5Digest MD5Digest(std::span<const std::uint8_t> bytes);

} // namespace Kestrix::Exif
