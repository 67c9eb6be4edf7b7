#include "kestrix/tiff/SimpleTiffRewriteCallback.h"

#include "kestrix/tiff/FoundTiffTag.h"

namespace Kestrix::Exif {

void TSimpleTiffRewriteCallbackImpl::AddTagsToWrite(TTiffDirectoryRewriter& rewriter) {
    const std::shared_ptr<ITiffDirectory>& source = rewriter.GetSource();
    const bool isMainImage = source && !source->GetParent() && source->GetIndex() == 0;
    if (isMainImage && !FOwner.Empty()) {
        rewriter.AddTag(FMetadataTagID, FOwner, FDataType);
    }
}

void TSimpleTiffRewriteCallbackImpl::FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID,
                                                  bool& rewrite, TTiffDataType /*dataType*/) {
    if (tagID == FMetadataTagID && !source.GetParent()) {
        rewrite = false;
    }
}

} // namespace Kestrix::Exif
