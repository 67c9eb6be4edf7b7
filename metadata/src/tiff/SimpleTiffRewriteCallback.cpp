/*
 * Stores the owner's saved bytes as one tag in the main image directory during a TIFF rewrite, and
 * keeps the old copy of that tag from being carried over. The tag keeps the existing tag's type
 * when that is byte, undefined or long, and otherwise takes the configured new type. The bytes are
 * padded to a whole number of elements and, for a parsed source, put into host order.
 */
#include "kestrix/tiff/SimpleTiffRewriteCallback.h"

#include "kestrix/tiff/FoundTiffTag.h"
#include "kestrix/tiff/TiffParser.h"

#include <optional>

namespace Kestrix::Exif {

namespace {

// The main image is the first top-level directory: no parent and index 0.
bool IsMainImage(const ITiffDirectory& directory) {
    return !directory.GetParent() && directory.GetIndex() == 0;
}

// The byte order the rewrite writes in: that of the parsed input.
std::optional<TEndianness> OutputByteOrder(ITiffDirectory& source) {
    if (const auto* parsed = dynamic_cast<IFoundTiffDirectory*>(&source)) {
        return parsed->GetParser()->GetEndianness();
    }
    return std::nullopt;
}

} // namespace

std::optional<TSimpleTiffRewriteCallbackImpl::TStoredBlock>
TSimpleTiffRewriteCallbackImpl::StoredBlock(ITiffDirectory& source) const {
    if (FOwner.Empty()) {
        return std::nullopt;
    }
    TTiffDataType type = FNewDataType;
    for (const TTiffDataType kept :
         {TTiffDataType::tdByte, TTiffDataType::tdUndefined, TTiffDataType::tdLong}) {
        if (source.TagExists(FMetadataTagID, {kept}, 0)) {
            type = kept;
        }
    }
    if (TiffElementSize(type) != 1 && !OutputByteOrder(source)) {
        // Without the output's byte order the bytes can't be laid out for it.
        type = TTiffDataType::tdUndefined;
    }
    TMemoryStream saved;
    FOwner.SaveToStream(saved);
    std::vector<std::uint8_t> bytes = saved.TakeBytes();
    const auto elementSize = static_cast<std::size_t>(TiffElementSize(type));
    // Rounds up with zero bytes: 10 bytes stored as long (4 bytes each) become 12.
    bytes.resize((bytes.size() + elementSize - 1) / elementSize * elementSize, 0);
    return TStoredBlock{type, std::move(bytes)};
}

void TSimpleTiffRewriteCallbackImpl::AddTagsToWrite(TTiffDirectoryRewriter& rewriter) {
    const std::shared_ptr<ITiffDirectory>& source = rewriter.GetSource();
    if (!source || !IsMainImage(*source)) {
        return;
    }
    std::optional<TStoredBlock> stored = StoredBlock(*source);
    if (!stored) {
        return;
    }
    if (const auto byteOrder = OutputByteOrder(*source)) {
        // Turning the elements is its own inverse: file order to host order.
        stored->Bytes = TiffDataInByteOrder(stored->Bytes, stored->DataType, *byteOrder);
    }
    rewriter.AddTag(
        std::make_shared<TFoundTiffTag>(FMetadataTagID, stored->DataType, stored->Bytes));
}

void TSimpleTiffRewriteCallbackImpl::FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID,
                                                  bool& rewrite, TTiffDataType /*dataType*/) {
    // This applies even when the owner is empty and no new tag is added, so the tag then
    // disappears from the main image.
    if (tagID == FMetadataTagID && IsMainImage(source)) {
        rewrite = false;
    }
}

} // namespace Kestrix::Exif
