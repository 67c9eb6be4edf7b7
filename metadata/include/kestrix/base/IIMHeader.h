// The header of one IIM dataset, and the test that tells an IPTC block from
// other metadata: it must start with such a header. Each dataset: 0x1C,
// record, dataset, the length word L (big-endian), extended length bytes,
// then the data. No terminator, no padding.
#pragma once

#include "kestrix/platform/Streams.h"

#include <cstdint>

namespace Kestrix::Exif {

// The first byte of every dataset.
inline constexpr std::uint8_t IIMTagMarker = 0x1C;

// The header of one IIM dataset.
struct TIPTCTagInfo {
    std::uint8_t SectionID = 0; // the record number, 1..9
    std::uint8_t TagID = 0;     // the dataset number
    std::int32_t DataSize = 0;
};

// Reads a dataset header: 0x1C, record 1..9, dataset, then the length word L.
// L up to 0x7FFF is the data length. With the top bit set, the other bits count
// the big-endian length bytes that follow (1..4; 0x8004 is the usual form), except
// 0xFFFC, 0xFFFE and 0xFFFF, which take a 4-byte signed, 2- or 1-byte length (the
// forms earlier versions of this library wrote). On success the stream is left at
// the first data byte unless `alwaysResetPosition`; on failure it is put back.
// The length is not checked against the stream.
bool TryReadIIMHeader(TStream& stream, TIPTCTagInfo& info, bool alwaysResetPosition);

// True when the data at the stream's position starts with a dataset header;
// the position is unchanged.
bool StartsWithIIMHeader(TStream& stream);

} // namespace Kestrix::Exif
