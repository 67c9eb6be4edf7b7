// Writing JPEG segments.
#pragma once

#include "kestrix/jpeg/JPEGSegment.h"

#include <cstdint>
#include <span>

namespace Kestrix::Exif {

// The segment writers refuse data longer than MaxJPEGSegmentDataSize with
// EJPEGSegmentTooLarge before writing anything.
void WriteJPEGStart(TStream& stream);
void WriteJPEGSegment(TStream& stream, std::uint8_t marker, std::span<const std::uint8_t> data);
// A count of 0 writes the whole data stream from its start; otherwise `count`
// bytes from its position, which advances by them.
void WriteJPEGSegment(TStream& stream, std::uint8_t marker, TStream& data, std::int64_t count = 0);
void WriteJPEGSegment(TStream& stream, IJPEGSegment& segment);

// Writes SOI, every APP0 segment, the new Exif APP1, the new XMP APP1, then the
// rest of the input without its first Exif and first XMP APP1 segments. A null
// source keeps the segment already there; an Empty one drops it.
void ReplaceJPEGApp1Blocks(TStream& input, TStream& output, IStreamPersistEx* exifSource,
                           IStreamPersistEx* xmpSource);

} // namespace Kestrix::Exif
