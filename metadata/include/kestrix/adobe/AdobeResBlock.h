// Adobe image resource blocks.
#pragma once

#include "kestrix/base/MetadataBlock.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {

// Resource IDs of the blocks that carry metadata.
inline constexpr std::uint16_t AdobeResIPTC = 0x0404; // 1028: IIM datasets
inline constexpr std::uint16_t AdobeResExif = 0x0422; // 1058: a TIFF structure
inline constexpr std::uint16_t AdobeResXMP = 0x0424;  // 1060: an XMP packet
// 1061: the MD5 of the 0x0404 block's data, as it was when the XMP was last
// brought in line with it.
inline constexpr std::uint16_t AdobeResIPTCDigest = 0x0425;

inline constexpr std::string_view AdobeResBlockSignature{"8BIM", 4};
// The smallest block: signature, ID, empty name with its pad byte, data size.
inline constexpr std::int64_t MinAdobeResBlockSize = 12;

// One image resource block. Layout, big-endian:
//   4  signature ("8BIM" when written by the library)
//   2  resource (type) ID
//   1  name length L, then L name bytes, then a zero byte when L is even
//   4  data size N (signed, never negative), then N data bytes, then a zero
//      byte when N is odd
class IAdobeResBlock : public virtual IMetadataBlock, public IStreamPersist {
public:
    // Always 4 bytes.
    virtual std::string GetSignature() const = 0;
    virtual void SetSignature(std::string_view value) = 0;
    virtual std::uint16_t GetTypeID() const = 0;
    virtual void SetTypeID(std::uint16_t value) = 0;
    // The name's bytes as stored (8-bit, not converted).
    virtual std::string GetName() const = 0;
    virtual void SetName(std::string_view value) = 0;
    // The bytes SaveToStream writes.
    virtual std::int64_t GetTotalSize() const = 0;
    // False when the last load ran out of bytes before the block ended.
    virtual bool GetLoadedCleanly() const = 0;
};

class TAdobeBlock : public TMetadataBlock, public virtual IAdobeResBlock {
public:
    // An empty block: signature 00 20 20 20, ID 0, no name, no data.
    TAdobeBlock();
    explicit TAdobeBlock(TStream& stream);
    // The data is what `dataSource` saves (nothing when it is null).
    TAdobeBlock(std::string_view signature, std::uint16_t typeID, std::string_view name,
                IStreamPersist* dataSource);

    std::string GetSignature() const override { return FSignature; }
    // The first 4 bytes; a shorter text gets one zero byte, then spaces.
    void SetSignature(std::string_view value) override;
    std::uint16_t GetTypeID() const override { return FTypeID; }
    void SetTypeID(std::uint16_t value) override { FTypeID = value; }
    std::string GetName() const override { return FName; }
    void SetName(std::string_view value) override { FName = value; }
    std::int64_t GetTotalSize() const override;
    bool GetLoadedCleanly() const override { return FLoadedCleanly; }

    // Reads one block; a block cut short raises nothing: it keeps what was read
    // completely, LoadedCleanly stays false and the stream stands after the
    // last part read in full.
    void LoadFromStream(TStream& stream) override;
    // As above, but no part of the block is read from at or beyond `endPos`.
    void LoadFromStream(TStream& stream, std::int64_t endPos);
    // Names longer than 255 bytes are cut to their first 255.
    void SaveToStream(TStream& stream) override;

protected:
    bool HasExifBlockID() const override { return FTypeID == AdobeResExif; }
    bool HasIPTCBlockID() const override { return FTypeID == AdobeResIPTC; }
    bool HasXMPBlockID() const override { return FTypeID == AdobeResXMP; }

private:
    void Reset();
    bool FLoadedCleanly = false;
    std::string FSignature;
    std::uint16_t FTypeID = 0;
    std::string FName;
};

// Blocks as an array: null entries are skipped.
using TAdobeResBlockArray = std::span<const std::shared_ptr<IAdobeResBlock>>;
using TAdobeResBlockList = std::vector<std::shared_ptr<IAdobeResBlock>>;
// A list of any metadata blocks, of which the Adobe resource blocks are used.
using TMetadataBlockList = std::vector<std::shared_ptr<IMetadataBlock>>;

// A block with signature "8BIM", that ID, no name and what the source saves.
std::shared_ptr<IAdobeResBlock> CreateAdobeBlock(std::uint16_t typeID, IStreamPersist* dataSource);

} // namespace Kestrix::Exif
