/*
 * Keeps one JPEG segment as a marker number plus its payload in the stream returned by GetData().
 * A user segment is filled from an optional persistable source or parsed from a stream by
 * LoadFromStream, and SaveToStream hands it to WriteJPEGSegment. A found segment is built by a
 * parser already positioned just past the segment header, and it records the header's offset in
 * the source.
 */
#include "kestrix/jpeg/JPEGSegment.h"

#include "kestrix/base/StreamHelpers.h"
#include "kestrix/jpeg/JPEGWriters.h"
#include "kestrix/platform/Exceptions.h"

namespace Kestrix::Exif {

TUserJPEGSegment::TUserJPEGSegment(std::uint8_t markerNum, IStreamPersist* source)
    : FMarkerNum(markerNum) {
    // With no source the payload stays as it is; either way the payload is rewound so readers
    // start at its first byte.
    if (source != nullptr) {
        source->SaveToStream(GetData());
    }
    GetData().SetPosition(0);
}

void TUserJPEGSegment::LoadFromStream(TStream& stream) {
    auto& data = GetData();
    data.Clear();
    std::uint8_t marker = ReadByte(stream);
    // Any run of 0xFF fill bytes is skipped; the first other byte is the marker.
    while (marker == 0xFF) {
        marker = ReadByte(stream);
    }
    FMarkerNum = marker;
    // Stand-alone markers have no length word and no payload, so the data stays empty.
    if (IsStandAloneJPEGMarker(marker)) {
        return;
    }
    std::uint16_t length = 0;
    // The big-endian length counts its own two bytes, so a length of 10 means 8 payload bytes, and
    // a length below 2 cannot be valid.
    if (!TryReadWord(stream, TEndianness::BigEndian, length) || length < 2) {
        throw EReadError();
    }
    const std::int64_t dataSize = length - 2;
    if (dataSize > stream.BytesLeft()) {
        throw EReadError();
    }
    if (dataSize > 0) {
        data.CopyFrom(stream, dataSize);
    }
    data.SetPosition(0);
}

void TUserJPEGSegment::SaveToStream(TStream& stream) {
    WriteJPEGSegment(stream, *this);
}

bool TUserJPEGSegment::Empty() const {
    return GetData().GetMemorySize() == 0;
}

// ---------------------------------------------------------------------------

TFoundJPEGSegment::TFoundJPEGSegment(std::uint8_t markerNum, TStream& source, std::int32_t dataSize)
    : TUserJPEGSegment(markerNum) {
    const std::int64_t position = source.GetPosition();
    // The header has already been read, so the offset steps back 2 bytes (FF and marker), or 4
    // bytes when a length word follows; a payload starting at 104 puts the segment at 100.
    if (IsStandAloneJPEGMarker(markerNum)) {
        FOffset = position - 2;
        return;
    }
    FOffset = position - 4;
    if (dataSize > 0) {
        if (dataSize > source.BytesLeft()) {
            throw EReadError();
        }
        GetData().CopyFrom(source, dataSize);
        GetData().SetPosition(0);
    }
}

// Payload plus header: an 8-byte APP1 payload gives 12. Fill bytes before the marker are not
// counted.
std::int64_t TFoundJPEGSegment::GetTotalSize() const {
    return static_cast<std::int64_t>(GetData().GetMemorySize()) +
           (IsStandAloneJPEGMarker(GetMarkerNum()) ? 2 : 4);
}

} // namespace Kestrix::Exif
