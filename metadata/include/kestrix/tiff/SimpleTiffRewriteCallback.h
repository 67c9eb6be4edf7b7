// The rewrite callback of a container whose whole block is one tag of IFD0.
#pragma once

#include "kestrix/tiff/TiffRewriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Kestrix::Exif {

// The callback of the IPTC and XMP containers: their block goes into IFD0 as
// tag `metadataTagID` unless they are empty, replacing IFD0's old tag of that
// ID. The same tag in any other directory belongs to that page and stays.
//
// The tag keeps the type IFD0's old one had when that is BYTE, UNDEFINED or
// LONG; a new tag gets `newDataType`. Whatever the type, the block's bytes are
// stored as they are in either byte order, padded with zero bytes to a whole
// number of elements (Photoshop and exiftool write IPTC as LONG this way).
class TSimpleTiffRewriteCallbackImpl final : public ITiffRewriteCallback {
public:
    TSimpleTiffRewriteCallbackImpl(IStreamPersistEx& owner, TTiffTagID metadataTagID,
                                   TTiffDataType newDataType = TTiffDataType::tdUndefined)
        : FOwner(owner), FMetadataTagID(metadataTagID), FNewDataType(newDataType) {}

    // The tag as it goes into the file for the main image directory `source`:
    // its type and its bytes as the file stores them. None when the owner is
    // empty.
    struct TStoredBlock {
        TTiffDataType DataType;
        std::vector<std::uint8_t> Bytes;
    };
    std::optional<TStoredBlock> StoredBlock(ITiffDirectory& source) const;

    IStreamPersistEx& GetOwner() const { return FOwner; }
    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override;
    void FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID, bool& rewrite,
                      TTiffDataType dataType) override;

private:
    IStreamPersistEx& FOwner;
    TTiffTagID FMetadataTagID;
    TTiffDataType FNewDataType;
};

} // namespace Kestrix::Exif
