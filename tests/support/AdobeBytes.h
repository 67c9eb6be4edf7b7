// Byte fixtures for Adobe resource blocks and PSD files, laid out by hand.
#pragma once

#include "kestrix/adobe/PSDFile.h"
#include "support/Bytes.h"

#include <cstdint>
#include <string_view>

namespace Kestrix::Exif::Testing {

// A resource block laid out by hand, independently of the writer.
inline Bytes ResBlock(std::uint16_t typeID, const Bytes& data, std::string_view name = "",
                      std::string_view signature = "8BIM") {
    Bytes nameBytes = Concat({{static_cast<std::uint8_t>(name.size())}, ToBytes(name)});
    if (nameBytes.size() % 2 != 0) {
        nameBytes.push_back(0);
    }
    Bytes result = Concat({ToBytes(signature), BigEndian16(typeID), nameBytes,
                           BigEndian32(static_cast<std::int64_t>(data.size())), data});
    if (data.size() % 2 != 0) {
        result.push_back(0);
    }
    return result;
}

inline const Bytes TiffHeader{'M', 'M', 0x00, 0x2A, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
inline const Bytes XMPPacket = ToBytes(
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>");

// Prefix, the fixed fields, palette, resources, then a layer section and some
// image bytes.
inline Bytes PSDFile(const Bytes& resources, const Bytes& palette = {}, std::uint16_t colorMode = 3,
                     const Bytes& rest = Concat({BigEndian32(0), {0, 0}, Bytes(12, 0x7F)})) {
    return Concat({ToBytes(PSDHeaderPrefix), BigEndian16(3), BigEndian32(5), BigEndian32(7),
                   BigEndian16(8), BigEndian16(colorMode),
                   BigEndian32(static_cast<std::int64_t>(palette.size())), palette,
                   BigEndian32(static_cast<std::int64_t>(resources.size())), resources, rest});
}

} // namespace Kestrix::Exif::Testing
