/*
 * Reads and writes IIM dataset headers: reading rejects a header whose declared size exceeds the
 * bytes left, and writing picks a two-byte or extended length field by data size.
 */
#include "kestrix/iim/IIMDatasets.h"

#include "kestrix/base/StreamHelpers.h"
#include "kestrix/platform/Exceptions.h"

#include <array>
#include <limits>

namespace Kestrix::Exif {

namespace {

// Longest length the two-byte form holds; above it comes 0x8004 and then a four-byte length.
constexpr std::size_t LongestShortLength = 0x7FFF;
// The top bit set, then the number of length bytes that follow.
constexpr std::uint16_t FourByteLengthWord = 0x8004;

} // namespace

// `info` is written only on success; when the size check fails the stream returns to where the
// header began.
bool TryReadIIMDatasetHeader(TStream& stream, TIPTCTagInfo& info) {
    const std::int64_t start = stream.GetPosition();
    TIPTCTagInfo read;
    if (!TryReadIIMHeader(stream, read, false)) {
        return false;
    }
    if (read.DataSize < 0 || read.DataSize > stream.BytesLeft()) {
        stream.SetPosition(start);
        return false;
    }
    info = read;
    return true;
}

// Sizes beyond INT32_MAX throw before any byte is written. Example: 40000 bytes give 1C, record,
// tag, 80 04, 00 00 9C 40, then the data.
void WriteIIMDataset(TStream& stream, TIPTCSectionID sectionID, TIPTCTagID tagID,
                     std::span<const std::uint8_t> data) {
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw ERangeError();
    }
    const std::array<std::uint8_t, 3> start{IIMTagMarker, sectionID, tagID};
    stream.WriteBuffer(start);
    if (data.size() <= LongestShortLength) {
        WriteWord(stream, static_cast<std::uint16_t>(data.size()), TEndianness::BigEndian);
    } else {
        WriteWord(stream, FourByteLengthWord, TEndianness::BigEndian);
        WriteLongInt(stream, static_cast<std::int32_t>(data.size()), TEndianness::BigEndian);
    }
    stream.WriteBuffer(data);
}

} // namespace Kestrix::Exif
