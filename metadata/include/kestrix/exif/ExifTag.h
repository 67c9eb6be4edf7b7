// The EXIF model's tags.
//
// A section holds its tags in ascending ID order and owns them; tag data lives
// in host byte order and is converted only when a TIFF structure is read or
// written. Sections and tags also serve as ITiffDirectory/ITiffTag views; such
// a view borrows the object and must not outlive it.
#pragma once

#include "kestrix/base/ByteOrder.h"
#include "kestrix/base/MetadataBlock.h"
#include "kestrix/tiff/TiffDirectory.h"
#include "kestrix/tiff/TiffFraction.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Kestrix::Exif {

class TExifSection;

// The size of a padding tag: 2 bytes of marker, the rest zero.
using TExifPaddingTagSize = std::int32_t;
inline constexpr TExifPaddingTagSize MinExifPaddingTagSize = 2;

// ---------------------------------------------------------------------------
// Tags

// One tag: ID, data type, element count and data bytes in host byte order.
class TExifTag final : public ITiffTag {
public:
    // A tag outside any section; a negative count becomes 0. The data is zero-filled.
    TExifTag(TTiffTagID id, TTiffDataType dataType, std::int32_t elementCount);
    ~TExifTag() override;
    TExifTag(const TExifTag&) = delete;
    TExifTag& operator=(const TExifTag&) = delete;

    // Removes the tag from its section and frees it; a tag outside a section is
    // left alone. The tag must not be used afterwards.
    void Delete();
    // No source empties the data. A tag in another section (or in none) also
    // takes the source's ID.
    void Assign(const TExifTag* source);
    // Clears the text cache and reports the change to the section.
    void Changed();

    // Overwrites DataSize() bytes; type and count stay. Null changes nothing.
    void UpdateData(const void* newData);
    // Changes type and count; with newData (DataSize() bytes of the new shape)
    // copies it in, without it keeps the values of integer elements across a
    // change of element size and zero-fills the rest.
    void UpdateData(TTiffDataType newDataType, std::int32_t newElementCount,
                    const void* newData = nullptr);

    // Comma text of the elements, hex for UNDEFINED, the text of ASCII and
    // Windows string tags. Cached until the next change.
    std::string GetAsString() const;
    // Parses the text by the tag's current type; ERangeError for integers out of
    // range, EConvertError for non-numbers, ENotOnlyASCIIError (when the owner
    // enforces ASCII); the tag is unchanged on any error.
    void SetAsString(const std::string& value);
    std::string ToString() const { return GetAsString(); }
    // EListError outside 0..ElementCount-1.
    std::string GetElementAsString(std::int32_t index) const;

    // BYTE/SBYTE zero-extended, SHORT/SSHORT; `defaultValue` otherwise.
    std::uint16_t ReadWord(std::int32_t index, std::uint16_t defaultValue) const;
    // As ReadWord, plus LONG/SLONG.
    std::uint32_t ReadLongWord(std::int32_t index, std::uint32_t defaultValue) const;
    // RATIONAL/SRATIONAL elements (the bit pattern as stored).
    TTiffLongWordFraction ReadFraction(std::int32_t index,
                                       TTiffLongWordFraction defaultValue) const;

    // A BYTE tag 0x9C9B..0x9C9F of the main image section: UTF-16LE text with a
    // two-byte terminator.
    bool HasWindowsStringData() const;
    bool IsPadding() const;
    // Becomes the padding tag 0xEA1C: `size` UNDEFINED bytes 1C EA 00 ...
    void SetAsPadding(TExifPaddingTagSize size);

    // The entry in a TIFF directory: ID, type, count, then the value itself
    // (padded to 4 bytes) or `dataOffset` when the data is longer than 4 bytes.
    void WriteEntry(TStream& stream, TEndianness endianness, std::uint32_t dataOffset) const;
    // The out-of-line data (nothing when it fits the entry), element by element
    // in the given byte order; no padding.
    void WriteEntryData(TStream& stream, TEndianness endianness) const;

    std::span<const std::uint8_t> GetBytes() const { return FData.GetBytes(); }
    std::int32_t GetDataSize() const { return FElementCount * TiffElementSize(FDataType); }
    void SetDataType(TTiffDataType value);
    void SetElementCount(std::int32_t value);
    // ETagAlreadyExists when the section holds the ID already.
    void SetID(TTiffTagID value);
    std::int64_t GetOriginalDataOffset64() const { return FOriginalDataOffset; }
    // Where the data now stands in the block: a writer that keeps the data in
    // place (a maker note) records where it put it.
    void SetOriginalDataOffset(std::int64_t value) { FOriginalDataOffset = value; }
    std::int32_t GetOriginalDataSize() const { return FOriginalDataSize; }
    TExifSection* GetSection() const { return FSection; }
    bool GetWellFormed() const { return FWellFormed; }

    // ITiffTag. The data stream refuses writes: edits go through UpdateData.
    TMetadataDataStream& GetData() override { return FData; }
    bool IsExifBlock(bool checkID = true) override;
    bool IsIPTCBlock(bool checkID = true) override;
    bool IsXMPBlock(bool checkID = true) override;
    TTiffDataType GetDataType() const override { return FDataType; }
    std::shared_ptr<ITiffDirectory> GetParent() const override;
    std::int32_t GetElementCount() const override { return FElementCount; }
    TTiffTagID GetID() const override { return FID; }
    std::uint32_t GetOriginalDataOffset() const override {
        return static_cast<std::uint32_t>(FOriginalDataOffset);
    }

private:
    friend class TExifSection;

    TExifTag(TExifSection* section, TTiffTagID id, TTiffDataType dataType,
             std::int32_t elementCount);

    // What every edit of ID or size must pass; raises before anything changes.
    void CheckChange(TTiffTagID newID, std::int64_t newDataSize);
    void ResizeData(std::int32_t newSize);
    std::uint8_t* MutableData();
    void ParseAsString(const std::string& value);
    bool EnforcesASCII() const;

    mutable std::string FAsStringCache;
    TMetadataDataStream FData;
    TTiffDataType FDataType;
    std::int32_t FElementCount = 0;
    TTiffTagID FID;
    std::int64_t FOriginalDataOffset = 0;
    std::int32_t FOriginalDataSize = 0;
    bool FWellFormed = true;
    TExifSection* FSection = nullptr;
};

} // namespace Kestrix::Exif
