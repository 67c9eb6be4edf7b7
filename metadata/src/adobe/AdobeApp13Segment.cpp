/*
 * Builds one APP13 segment holding the standard prefix followed by each non-null block's saved
 * bytes. The overload for a generic list skips null entries and throws EIntfCastError on any entry
 * that is not an Adobe block; a null list yields a segment holding only the prefix.
 */
#include "kestrix/adobe/AdobeApp13Segment.h"

#include "kestrix/base/StreamHelpers.h"
#include "kestrix/platform/Exceptions.h"

namespace Kestrix::Exif {

std::shared_ptr<TUserJPEGSegment> CreateAdobeApp13Segment(TAdobeResBlockArray blocks) {
    auto segment = std::make_shared<TUserJPEGSegment>(jmApp13);
    auto& data = segment->GetData();
    WriteBytes(data, AdobeApp13Header);
    for (const auto& block : blocks) {
        if (block) {
            block->SaveToStream(data);
        }
    }
    // Rewound so readers of the segment start at the prefix.
    data.SetPosition(0);
    return segment;
}

std::shared_ptr<TUserJPEGSegment> CreateAdobeApp13Segment(const TMetadataBlockList* blocks) {
    TAdobeResBlockList adobeBlocks;
    if (blocks != nullptr) {
        for (const auto& entry : *blocks) {
            if (!entry) {
                continue;
            }
            auto block = std::dynamic_pointer_cast<IAdobeResBlock>(entry);
            if (!block) {
                throw EIntfCastError();
            }
            adobeBlocks.push_back(std::move(block));
        }
    }
    return CreateAdobeApp13Segment(adobeBlocks);
}

} // namespace Kestrix::Exif
