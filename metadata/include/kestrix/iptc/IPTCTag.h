// One IIM dataset as the IPTC model holds it.
#pragma once

#include "kestrix/iim/IIMDatasetIDs.h"
#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {

// What a record needs from the container that owns it.
class TIPTCSectionOwner {
public:
    // True when dataset text is UTF-8, false for the legacy (Windows-1252) code page.
    virtual bool GetUTF8Encoded() = 0;
    // Asked when text the legacy code page cannot hold is written: an owner that
    // can re-encodes its text as UTF-8 and answers true, so that no character
    // is lost. The default keeps the legacy code page.
    virtual bool SwitchToUTF8() { return false; }

protected:
    ~TIPTCSectionOwner() = default;
};

class TIPTCSection;

// One IIM dataset. Datasets made by a record belong to it; a dataset constructed
// directly stays detached and belongs to whoever made it.
class TIPTCTag {
public:
    enum class TChangeType { ctID, ctData };

    explicit TIPTCTag(TIPTCTagID id = 0) : FID(id) {}
    TIPTCTag(const TIPTCTag&) = delete;
    TIPTCTag& operator=(const TIPTCTag&) = delete;

    // Removes the dataset from its record and frees it; a detached dataset is left alone.
    void Delete();
    // A null source empties the bytes and keeps the number.
    void Assign(const TIPTCTag* source);
    void Changed(TChangeType type);

    TIPTCTagID GetID() const { return FID; }
    void SetID(TIPTCTagID id);
    // Null when the dataset holds no bytes.
    const std::uint8_t* GetData() const { return FData.empty() ? nullptr : FData.data(); }
    std::span<const std::uint8_t> GetBytes() const { return FData; }
    std::int32_t GetDataSize() const { return static_cast<std::int32_t>(FData.size()); }
    // Keeps the leading bytes; added bytes are zero. A negative size raises ERangeError.
    void SetDataSize(std::int32_t newDataSize);
    TIPTCSection* GetSection() const { return FSection; }
    // -1 when detached; setting it moves the dataset within its record.
    int GetIndex() const;
    void SetIndex(int newIndex);
    bool IsNumeric() const;

    // Overwrites the bytes, keeping the size. (Not an UpdateData overload: a byte
    // array would decay to it instead of taking the span form.)
    void UpdateDataInPlace(const void* buffer);
    void UpdateData(std::int32_t newDataSize, const void* buffer);
    void UpdateData(std::span<const std::uint8_t> bytes);
    // Reads `newDataSize` bytes from the stream's position. When the stream holds
    // fewer (or the size is negative) EReadError is raised before anything is
    // allocated and the dataset is unchanged.
    void UpdateData(std::int32_t newDataSize, TStream& source);

    // Decoded as UTF-8 when the owning container says so, else as Windows-1252
    // (also for a detached dataset or an ownerless record). Invalid UTF-8 decodes
    // to U+FFFD.
    std::string ReadString() const;
    // The bytes unchanged.
    std::string ReadUTF8String() const { return {FData.begin(), FData.end()}; }
    // Encodes UTF-8 text as ReadString decodes it. Text Windows-1252 cannot hold
    // asks the owner to switch to UTF-8; where it cannot, the missing characters
    // become '?'.
    void WriteString(std::string_view text);
    // Stores the bytes unchanged.
    void WriteRawString(std::string_view bytes);

    // Numeric datasets of 1, 2 or 4 bytes read as decimal numbers (unsigned byte,
    // unsigned word, signed long, big-endian); everything else as ReadString.
    std::string GetAsString() const;
    // Numeric datasets take an integer (EConvertError otherwise, dataset
    // unchanged) stored as a 2-byte big-endian word of its low 16 bits.
    void SetAsString(const std::string& value);

private:
    friend class TIPTCSection;

    void Resize(std::int32_t newDataSize);

    std::vector<std::uint8_t> FData;
    TIPTCTagID FID;
    TIPTCSection* FSection = nullptr;
};

} // namespace Kestrix::Exif
