// The rewrite callback of a container whose whole block is one tag of IFD0.
#pragma once

#include "kestrix/tiff/TiffRewriter.h"
#include "kestrix/tiff/TiffTypes.h"

namespace Kestrix::Exif {

// The callback of the IPTC and XMP containers: their block goes into IFD0 as
// tag `metadataTagID` of `dataType` (UNDEFINED unless the format of the tag
// wants another) unless they are empty, and the old tag of that ID is dropped
// from every directory of the main chain.
class TSimpleTiffRewriteCallbackImpl final : public ITiffRewriteCallback {
public:
    TSimpleTiffRewriteCallbackImpl(IStreamPersistEx& owner, TTiffTagID metadataTagID,
                                   TTiffDataType dataType = TTiffDataType::tdUndefined)
        : FOwner(owner), FMetadataTagID(metadataTagID), FDataType(dataType) {}

    IStreamPersistEx& GetOwner() const { return FOwner; }
    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override;
    void FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID, bool& rewrite,
                      TTiffDataType dataType) override;

private:
    IStreamPersistEx& FOwner;
    TTiffTagID FMetadataTagID;
    TTiffDataType FDataType;
};

} // namespace Kestrix::Exif
