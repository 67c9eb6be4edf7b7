#include "IPTCResources.h"
#include "kestrix/adobe/AdobeResBlockEnumerator.h"
#include "kestrix/base/MD5Digest.h"
#include "kestrix/tiff/FoundTiffTag.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace Kestrix::Exif {

namespace {

// A tag's bytes as the file stores them (the parser hands them over in host
// byte order).
std::vector<std::uint8_t> StoredBytes(ITiffTag& tag, TEndianness byteOrder) {
    return TiffDataInByteOrder(tag.GetData().GetBytes(), tag.GetDataType(), byteOrder);
}

std::vector<std::uint8_t> Serialized(const TAdobeResBlockList& blocks) {
    TMemoryStream stream;
    for (const auto& block : blocks) {
        block->SaveToStream(stream);
    }
    return stream.TakeBytes();
}

// The resources with their digest of `oldIPTC` turned into one of `newIPTC`;
// none when there is no such digest, or when the resources would not be
// written back byte for byte (then they stay as they are).
std::optional<std::vector<std::uint8_t>> WithCurrentDigest(std::span<const std::uint8_t> resources,
                                                           std::span<const std::uint8_t> oldIPTC,
                                                           std::span<const std::uint8_t> newIPTC) {
    TUserMemoryStream stream(resources);
    TAdobeResBlockEnumerator enumerator(stream);
    TAdobeResBlockList blocks;
    for (const auto& block : enumerator) {
        if (!block->GetLoadedCleanly()) {
            return std::nullopt;
        }
        blocks.push_back(block);
    }
    if (!std::ranges::equal(Serialized(blocks), resources)) {
        return std::nullopt;
    }
    const TMD5Digest oldDigest = MD5Digest(oldIPTC);
    bool changed = false;
    for (auto& block : blocks) {
        if (block->GetTypeID() == AdobeResIPTCDigest &&
            std::ranges::equal(block->GetData().GetBytes(), oldDigest)) {
            block = DigestBlock(*block, newIPTC);
            changed = true;
        }
    }
    if (!changed) {
        return std::nullopt;
    }
    return Serialized(blocks);
}

} // namespace

TIPTCTiffRewriteCallback::TIPTCTiffRewriteCallback(IStreamPersistEx& owner)
    // LONG is the type Photoshop and exiftool give tag 33723, and the one
    // exiftool's validation expects.
    : FIPTCTag(owner, TagIDs::ttIPTC, TTiffDataType::tdLong) {}

void TIPTCTiffRewriteCallback::AddTagsToWrite(TTiffDirectoryRewriter& rewriter) {
    FIPTCTag.AddTagsToWrite(rewriter);
    auto* source = dynamic_cast<IFoundTiffDirectory*>(rewriter.GetSource().get());
    if (source == nullptr || source->GetParent() || source->GetIndex() != 0) {
        return;
    }
    const auto resources = source->FindTag(TagIDs::ttPhotoshopResources);
    const auto newIPTC = FIPTCTag.StoredBlock(*source);
    // Removed IPTC leaves the digest alone, as in JPEG and PSD files.
    if (!resources || !newIPTC || TiffElementSize(resources->GetDataType()) != 1) {
        return;
    }
    const TEndianness byteOrder = source->GetParser()->GetEndianness();
    const auto oldTag = source->FindTag(TagIDs::ttIPTC);
    const std::vector<std::uint8_t> oldIPTC =
        oldTag ? StoredBytes(*oldTag, byteOrder) : std::vector<std::uint8_t>{};
    if (oldTag && oldIPTC == newIPTC->Bytes) {
        return;
    }
    const auto updated =
        WithCurrentDigest(StoredBytes(*resources, byteOrder), oldIPTC, newIPTC->Bytes);
    if (updated) {
        rewriter.AddTag(std::make_shared<TFoundTiffTag>(TagIDs::ttPhotoshopResources,
                                                        resources->GetDataType(), *updated));
    }
}

} // namespace Kestrix::Exif
