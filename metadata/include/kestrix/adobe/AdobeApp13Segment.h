// Adobe resource blocks in a JPEG APP13 segment.
#pragma once

#include "kestrix/adobe/AdobeResBlockRebuild.h"
#include "kestrix/jpeg/JPEGSegment.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {

// The prefixes of an Adobe APP13 segment's data (byte exact).
inline constexpr std::string_view AdobeApp13Header{"Photoshop 3.0\0", 14};
inline constexpr std::string_view AdobeApp13LegacyHeader{"Adobe_Photoshop2.5:", 19};

// An APP13 segment: "Photoshop 3.0" and a zero byte, then each block in order
// (null entries are skipped).
std::shared_ptr<TUserJPEGSegment> CreateAdobeApp13Segment(TAdobeResBlockArray blocks);
// The same for a list; a null list gives the prefix alone, an entry that is not
// an Adobe resource block raises EIntfCastError.
std::shared_ptr<TUserJPEGSegment> CreateAdobeApp13Segment(const TMetadataBlockList* blocks);

// A new Adobe APP13 segment ("Photoshop 3.0" prefix, whichever prefix the old
// one had) with the blocks of `oldSegment` rebuilt; a null or non-Adobe old
// segment contributes no blocks.
std::shared_ptr<TUserJPEGSegment>
RebuildAdobeApp13Segment(IJPEGSegment* oldSegment, std::span<const TNewAdobeBlock> newBlocks,
                         const TAdobeBlockReplaced& isReplaced);

// Adobe APP13 segments that follow one another directly hold one run of
// resource blocks: once a segment is full, Photoshop goes on in the next one,
// so a block may start in one segment and end in the next. A run goes on only
// into segments with the "Photoshop 3.0" prefix.
struct TAdobeApp13Run {
    // Just after the segment before the run: fill bytes before its first marker
    // belong to the run, so that writing a run in its place, or nothing, never
    // leaves fill bytes in front of whatever follows.
    std::int64_t Offset = 0;
    std::int64_t EndOffset = 0; // just after the last segment
    int SegmentCount = 0;
    // The data of its segments, prefixes left out, joined.
    std::shared_ptr<TMemoryStream> Data = std::make_shared<TMemoryStream>();

    // The blocks of the whole run; the enumerator keeps the data alive.
    std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() const;
};

// The runs of the JPEG at the stream's position, in file order (APP13 segments
// without an Adobe prefix belong to none). Reads the segments up to the image
// data; the scanner's errors pass through.
std::vector<TAdobeApp13Run> FindAdobeApp13Runs(TStream& stream);

// Writes the blocks as one run: each segment the "Photoshop 3.0" prefix and as
// many bytes of the blocks as fit (65533 data bytes a segment), the last one
// the rest. No blocks write nothing, so no empty segment is left behind.
void WriteAdobeApp13Run(TStream& stream, TAdobeResBlockArray blocks);

} // namespace Kestrix::Exif
