// Adobe resource blocks in a JPEG APP13 segment.
#pragma once

#include "kestrix/adobe/AdobeResBlockRebuild.h"
#include "kestrix/jpeg/JPEGSegment.h"

#include <memory>
#include <span>
#include <string_view>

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

} // namespace Kestrix::Exif
