/*
 * Builds tags three ways: from an entry of a parsed directory, whose bytes the parser loads into
 * the tag's data stream before that stream is locked against changes; from a persisted data
 * source; or from bytes already in host order. The latter two derive the element count from the
 * data's size.
 */
#include "kestrix/tiff/FoundTiffTag.h"

#include "FoundTiffDirectory.h"
#include "kestrix/platform/Exceptions.h"

namespace Kestrix::Exif {

TFoundTiffTag::TFoundTiffTag(std::shared_ptr<TFoundTiffDirectory> parent, std::int32_t index)
    : FParent(std::move(parent)) {
    // The index must name an existing entry of a non-null directory.
    if (!FParent || index < 0 || index >= FParent->GetCount()) {
        throw EAssertionFailed();
    }
    // A copy of the entry, so the tag needs nothing of the directory's storage.
    FInfo = FParent->GetTags()[static_cast<std::size_t>(index)];
    TDataStream& data = GetData();
    // Sized first, so that the parser fills exactly DataSize bytes.
    data.SetSize(FInfo.DataSize());
    FParent->GetParser()->LoadTagData(FInfo, data.GetMutableBytes());
    data.SetDisableChanges(true);
}

std::shared_ptr<ITiffDirectory> TFoundTiffTag::GetParent() const {
    return FParent;
}

TFoundTiffTag::TFoundTiffTag(TTiffTagID id, TTiffDataType dataType, IStreamPersistEx* dataSource)
    : TMetadataBlock(dataSource) {
    FInfo.ID = id;
    FInfo.DataType = dataType;
    const int elementSize = TiffElementSize(dataType);
    TDataStream& data = GetData();
    if (dataSource != nullptr) {
        // Integer division drops any remainder: 10 bytes of a 4-byte type give 2 elements, and an
        // element size of 0 gives 0.
        FInfo.ElementCount =
            elementSize == 0 ? 0 : static_cast<std::int32_t>(data.GetSize() / elementSize);
    } else {
        FInfo.ElementCount = 1;
        data.SetSize(elementSize);
    }
    data.SetPosition(0);
}

TFoundTiffTag::TFoundTiffTag(TTiffTagID id, TTiffDataType dataType,
                             std::span<const std::uint8_t> hostData) {
    FInfo.ID = id;
    FInfo.DataType = dataType;
    const int elementSize = TiffElementSize(dataType);
    FInfo.ElementCount =
        elementSize == 0 ? 0 : static_cast<std::int32_t>(hostData.size() / elementSize);
    TDataStream& data = GetData();
    data.WriteBuffer(hostData);
    data.SetPosition(0);
}

} // namespace Kestrix::Exif
