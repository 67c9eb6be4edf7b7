/*
 * Writes the JPEG start bytes and single segments. Every segment write ends in the span overload,
 * which checks the size and then writes the FF-marker-length header followed by the payload. The
 * stream overload takes the whole stream when count is 0, reads directly from memory streams and
 * buffers any other kind. The segment overload writes a segment's payload from its beginning.
 */
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/jpeg/JPEGWriters.h"

#include <vector>

namespace Kestrix::Exif {

namespace {

void CheckSegmentDataSize(std::int64_t size) {
    // Checked before anything is written, so a rejected segment adds no bytes to the output.
    if (size < 0 || size > MaxJPEGSegmentDataSize) {
        throw EJPEGSegmentTooLarge();
    }
}

// FF, the marker, then the big-endian length word that counts itself.
void WriteSegmentHeader(TStream& stream, std::uint8_t marker, std::int64_t dataSize) {
    // Example: a 14-byte payload gives length 16, written as 0x00 0x10.
    const auto length = static_cast<std::uint16_t>(dataSize + 2);
    const std::uint8_t header[4] = {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(length & 0xFF)};
    stream.WriteBuffer(header, sizeof header);
}

} // namespace

void WriteJPEGStart(TStream& stream) {
    WriteBytes(stream, JPEGFileHeader);
}

void WriteJPEGSegment(TStream& stream, std::uint8_t marker, std::span<const std::uint8_t> data) {
    CheckSegmentDataSize(static_cast<std::int64_t>(data.size()));
    WriteSegmentHeader(stream, marker, static_cast<std::int64_t>(data.size()));
    if (!data.empty()) {
        stream.WriteBuffer(data);
    }
}

void WriteJPEGSegment(TStream& stream, std::uint8_t marker, TStream& data, std::int64_t count) {
    // A count of 0 means the whole stream from its start; an empty stream still gets a 4-byte
    // header with length 2.
    if (count == 0) {
        data.SetPosition(0);
        count = data.GetSize();
        if (count == 0) {
            WriteSegmentHeader(stream, marker, 0);
            return;
        }
    }
    CheckSegmentDataSize(count);
    // After the rewind above, BytesLeft equals the whole size, so this check fails only for an
    // explicit count.
    if (count > data.BytesLeft()) {
        throw EReadError();
    }
    // A memory stream is written from its own bytes at the current position without a copy, and
    // then advanced past them as a read would.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&data)) {
        const auto position = static_cast<std::size_t>(memory->GetPosition());
        WriteJPEGSegment(stream, marker,
                         memory->GetBytes().subspan(position, static_cast<std::size_t>(count)));
        memory->Seek(count, TSeekOrigin::soCurrent);
        return;
    }
    // Any other stream is read into a temporary buffer first.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count));
    data.ReadBuffer(buffer.data(), buffer.size());
    WriteJPEGSegment(stream, marker, buffer);
}

void WriteJPEGSegment(TStream& stream, IJPEGSegment& segment) {
    // A count of 0 rewinds the segment's data and writes all of it, whatever its position was.
    WriteJPEGSegment(stream, segment.GetMarkerNum(), segment.GetData(), 0);
}

} // namespace Kestrix::Exif
