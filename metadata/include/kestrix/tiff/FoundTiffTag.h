// A tag as read from a parsed directory, or one that carries a metadata
// block into a rewritten structure.
#pragma once

#include "kestrix/tiff/TiffDirectory.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Kestrix::Exif {

class TFoundTiffDirectory;

// A tag as read from a directory, or a stand-alone tag that carries a
// metadata block into a rewritten structure. Its data is in host byte order.
class TFoundTiffTag final : public TMetadataBlock, public ITiffTag {
public:
    // Entry `index` of a loaded directory; the data is read at once and frozen.
    TFoundTiffTag(std::shared_ptr<TFoundTiffDirectory> parent, std::int32_t index);
    // A tag outside any directory. With a source, the data is what it saves
    // and the count is data size / element size; without one, the data is one
    // zero-filled element.
    TFoundTiffTag(TTiffTagID id, TTiffDataType dataType, IStreamPersistEx* dataSource = nullptr);
    // A tag outside any directory holding `hostData` (host byte order); the
    // count is data size / element size.
    TFoundTiffTag(TTiffTagID id, TTiffDataType dataType, std::span<const std::uint8_t> hostData);

    TTiffDataType GetDataType() const override { return FInfo.DataType; }
    std::shared_ptr<ITiffDirectory> GetParent() const override;
    std::int32_t GetElementCount() const override { return FInfo.ElementCount; }
    TTiffTagID GetID() const override { return FInfo.ID; }
    std::uint32_t GetOriginalDataOffset() const override { return FInfo.DataOffset; }
    const TTiffTagInfo& GetTagInfo() const { return FInfo; }

protected:
    bool HasIPTCBlockID() const override { return FInfo.ID == TagIDs::ttIPTC; }
    bool HasXMPBlockID() const override { return FInfo.ID == TagIDs::ttXMP; }

private:
    std::shared_ptr<TFoundTiffDirectory> FParent;
    TTiffTagInfo FInfo;
};

} // namespace Kestrix::Exif
