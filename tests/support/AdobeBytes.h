// Byte fixtures for Adobe resource blocks and PSD files, laid out by hand.
#pragma once

#include "kestrix/adobe/AdobeApp13Segment.h"
#include "kestrix/adobe/PSDFile.h"
#include "support/Bytes.h"
#include "support/JPEGBytes.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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

// An Adobe APP13 segment: the "Photoshop 3.0" prefix, then the blocks.
inline Bytes App13(std::initializer_list<Bytes> blocks) {
    Bytes data = ToBytes(AdobeApp13Header);
    for (const Bytes& block : blocks) {
        data.insert(data.end(), block.begin(), block.end());
    }
    return Segment(jmApp13, data);
}

// Resource bytes as Photoshop spreads them over APP13 segments: each segment
// the prefix and 65533 - 14 bytes of the run, the last one the rest.
inline Bytes App13Run(const Bytes& run) {
    constexpr std::size_t perSegment = 65533 - 14;
    Bytes result;
    for (std::size_t done = 0; done < run.size(); done += perSegment) {
        const std::size_t count = std::min(perSegment, run.size() - done);
        const Bytes part(run.begin() + static_cast<std::ptrdiff_t>(done),
                         run.begin() + static_cast<std::ptrdiff_t>(done + count));
        const Bytes segment = Segment(jmApp13, Concat({ToBytes(AdobeApp13Header), part}));
        result.insert(result.end(), segment.begin(), segment.end());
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
