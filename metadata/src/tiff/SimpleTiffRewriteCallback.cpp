#include "kestrix/tiff/SimpleTiffRewriteCallback.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/tiff/TiffParser.h"

#include <optional>

namespace Kestrix::Exif {

namespace {

bool IsMainImage(const ITiffDirectory& directory) {
    return !directory.GetParent() && directory.GetIndex() == 0;
}

// The block as the tag's data: bytes laid out for the file, handed over in host
// byte order, since the rewriter turns every element into the file's order.
class TPreparedBlock final : public IStreamPersistEx {
public:
    explicit TPreparedBlock(std::vector<std::uint8_t> hostData) : FHostData(std::move(hostData)) {}
    void LoadFromStream(TStream& /*stream*/) override { throw EAssertionFailed(); }
    void SaveToStream(TStream& stream) override { stream.WriteBuffer(FHostData); }
    bool Empty() const override { return FHostData.empty(); }

private:
    std::vector<std::uint8_t> FHostData;
};

// The byte order the rewrite writes in: that of the parsed input.
std::optional<TEndianness> OutputByteOrder(ITiffDirectory& source) {
    if (const auto* parsed = dynamic_cast<IFoundTiffDirectory*>(&source)) {
        return parsed->GetParser()->GetEndianness();
    }
    return std::nullopt;
}

} // namespace

void TSimpleTiffRewriteCallbackImpl::AddTagsToWrite(TTiffDirectoryRewriter& rewriter) {
    const std::shared_ptr<ITiffDirectory>& source = rewriter.GetSource();
    if (!source || !IsMainImage(*source) || FOwner.Empty()) {
        return;
    }
    TTiffDataType type = FNewDataType;
    for (const TTiffDataType kept :
         {TTiffDataType::tdByte, TTiffDataType::tdUndefined, TTiffDataType::tdLong}) {
        if (source->TagExists(FMetadataTagID, {kept}, 0)) {
            type = kept;
        }
    }
    const std::optional<TEndianness> byteOrder = OutputByteOrder(*source);
    if (TiffElementSize(type) != 1 && !byteOrder) {
        // Without the output's byte order the bytes can't be laid out for it.
        type = TTiffDataType::tdUndefined;
    }
    TMemoryStream saved;
    FOwner.SaveToStream(saved);
    std::vector<std::uint8_t> bytes = saved.TakeBytes();
    const auto elementSize = static_cast<std::size_t>(TiffElementSize(type));
    bytes.resize((bytes.size() + elementSize - 1) / elementSize * elementSize, 0);
    if (byteOrder) {
        // Turning the elements is its own inverse: file order to host order.
        bytes = TiffDataInByteOrder(bytes, type, *byteOrder);
    }
    TPreparedBlock block(std::move(bytes));
    rewriter.AddTag(FMetadataTagID, block, type);
}

void TSimpleTiffRewriteCallbackImpl::FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID,
                                                  bool& rewrite, TTiffDataType /*dataType*/) {
    if (tagID == FMetadataTagID && IsMainImage(source)) {
        rewrite = false;
    }
}

} // namespace Kestrix::Exif
