// Small JPEG byte fixtures: segments laid out by hand.
#pragma once

#include "kestrix/base/MetadataBlock.h"
#include "support/Bytes.h"

#include <cstdint>
#include <string_view>

namespace Kestrix::Exif::Testing {

// FF, marker, length, data.
inline Bytes Segment(std::uint8_t marker, const Bytes& data) {
    // The length counts its own two bytes but not the FF and marker: 6 data bytes give 8.
    const auto length = static_cast<std::uint16_t>(data.size() + 2);
    // The length goes high byte first, as JPEG stores it big-endian.
    return Concat({{0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                    static_cast<std::uint8_t>(length & 0xFF)},
                   data});
}

inline const Bytes SOI{0xFF, 0xD8};
inline const Bytes EOI{0xFF, 0xD9};
// Both headers give 8 as the first IFD offset, in their own byte order, so the first directory
// follows the header directly.
inline const Bytes TiffHeaderMM{'M', 'M', 0x00, 0x2A, 0, 0, 0, 8};
inline const Bytes TiffHeaderII{'I', 'I', 0x2A, 0x00, 8, 0, 0, 0};

inline Bytes ExifApp1(const Bytes& tiff = TiffHeaderMM) {
    return Segment(0xE1, Concat({ToBytes(ExifHeader), tiff}));
}
inline Bytes
XMPApp1(std::string_view packet = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x/>") {
    return Segment(0xE1, Concat({ToBytes(XMPHeader), ToBytes(packet)}));
}
inline Bytes App0() {
    // The explicit size of 14 keeps the zero bytes, which a string_view built from the bare
    // literal would stop at.
    return Segment(0xE0, ToBytes(std::string_view("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
}
inline Bytes DQT() {
    return Segment(0xDB, Bytes(65, 0x10));
}
// SOS header, then `scan` as the entropy-coded data.
inline Bytes ScanData(const Bytes& scan) {
    // No length follows the scan bytes, since entropy-coded data runs until the next marker.
    return Concat({Segment(0xDA, {1, 1, 0, 0, 0x3F, 0}), scan});
}

} // namespace Kestrix::Exif::Testing
