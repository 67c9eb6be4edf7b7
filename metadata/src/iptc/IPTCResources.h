// The Photoshop resources that go with the IPTC block.
#pragma once

#include "kestrix/adobe/AdobeResBlock.h"
#include "kestrix/tiff/SimpleTiffRewriteCallback.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Kestrix::Exif {

// The digest resource (0x0425) `old` with the MD5 of `iptc`, name and
// signature kept.
std::shared_ptr<IAdobeResBlock> DigestBlock(const IAdobeResBlock& old,
                                            std::span<const std::uint8_t> iptc);

// The IPTC container's part in a TIFF rewrite: IFD0's tag 33723 as the simple
// callback writes it, and, when the IPTC changes, the digest among IFD0's
// Photoshop resources (tag 34377) brought up to date if it matched the old IPTC.
class TIPTCTiffRewriteCallback final : public ITiffRewriteCallback {
public:
    explicit TIPTCTiffRewriteCallback(IStreamPersistEx& owner);
    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override;
    void FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID, bool& rewrite,
                      TTiffDataType dataType) override {
        FIPTCTag.FilterOldTag(source, tagID, rewrite, dataType);
    }

private:
    TSimpleTiffRewriteCallbackImpl FIPTCTag;
};

} // namespace Kestrix::Exif
