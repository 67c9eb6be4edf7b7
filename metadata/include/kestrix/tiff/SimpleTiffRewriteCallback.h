// The rewrite callback of a container whose whole block is one tag of IFD0.
#pragma once

#include "kestrix/tiff/TiffRewriter.h"

namespace Kestrix::Exif {

// The callback of the IPTC and XMP containers: their block goes into IFD0 as
// tag `metadataTagID` (UNDEFINED) unless they are empty, and the old tag of
// that ID is dropped from every directory of the main chain.
class TSimpleTiffRewriteCallbackImpl final : public ITiffRewriteCallback {
public:
    TSimpleTiffRewriteCallbackImpl(IStreamPersistEx& owner, TTiffTagID metadataTagID)
        : FOwner(owner), FMetadataTagID(metadataTagID) {}

    IStreamPersistEx& GetOwner() const { return FOwner; }
    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override;
    void FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID, bool& rewrite,
                      TTiffDataType dataType) override;

private:
    IStreamPersistEx& FOwner;
    TTiffTagID FMetadataTagID;
};

} // namespace Kestrix::Exif
