// Metadata blocks: runs of bytes that may carry Exif, IPTC or XMP data, with
// the tests that tell which.
#pragma once

#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Kestrix::Exif {

enum class TStreamOwnership { soReference, soOwned };

// An object that can load itself from a stream and save itself into one, and
// tell whether it holds anything to save.
class IStreamPersistEx : public IStreamPersist {
public:
    virtual bool Empty() const = 0;
};

// What an object saves, saved once: a writer that checks the size before it
// writes needs the bytes twice, and producing them twice would cost twice.
class TSavedStreamPersist final : public IStreamPersistEx {
public:
    explicit TSavedStreamPersist(IStreamPersistEx& source) : FEmpty(source.Empty()) {
        if (!FEmpty) {
            source.SaveToStream(FBytes);
        }
    }
    std::int64_t GetSize() const { return static_cast<std::int64_t>(FBytes.GetBytes().size()); }
    std::span<const std::uint8_t> GetBytes() const { return FBytes.GetBytes(); }
    bool Empty() const override { return FEmpty; }
    // Holds what the source saved; loading is not its business.
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream& stream) override { stream.WriteBuffer(FBytes.GetBytes()); }

private:
    bool FEmpty;
    TMemoryStream FBytes;
};

// Signatures of the blocks (all byte exact).
inline constexpr std::string_view ExifHeader{"Exif\0\0", 6};
inline constexpr std::string_view XMPHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
inline constexpr std::string_view XMPPacketStart{"<?xpacket ", 10};

// The data of a metadata block: a memory stream that can be frozen. While
// frozen, every write, resize or reload raises EStreamError "Stream is read-only".
class TMetadataDataStream : public TMemoryStream {
public:
    bool GetDisableChanges() const { return FDisableChanges; }
    void SetDisableChanges(bool value) { FDisableChanges = value; }

    std::size_t Write(const void* buffer, std::size_t count) override;
    void SetSize(std::int64_t newSize) override;
    void Clear();
    void LoadFromStream(TStream& source);

private:
    void CheckChangesAllowed() const;
    bool FDisableChanges = false;
};

// A run of bytes that may carry Exif, IPTC or XMP data. With `checkID` set, a
// test also requires the block's own identifier (marker, resource ID) to fit.
class IMetadataBlock {
public:
    virtual ~IMetadataBlock() = default;
    virtual TMetadataDataStream& GetData() = 0;
    virtual bool IsExifBlock(bool checkID = true) = 0;
    virtual bool IsIPTCBlock(bool checkID = true) = 0;
    virtual bool IsXMPBlock(bool checkID = true) = 0;
};

class TMetadataBlock : public virtual IMetadataBlock {
public:
    using TDataStream = TMetadataDataStream;

    TMetadataBlock() = default;
    // The data is what `dataSource` saves (nothing when it is null).
    explicit TMetadataBlock(IStreamPersist* dataSource);
    // The data is `bytesToRead` bytes from the stream's position (none for <= 0);
    // a short read raises EReadError.
    TMetadataBlock(TStream& dataSource, std::int64_t bytesToRead);
    ~TMetadataBlock() override;
    TMetadataBlock(const TMetadataBlock&) = delete;
    TMetadataBlock& operator=(const TMetadataBlock&) = delete;

    TDataStream& GetData() override { return FData; }
    const TDataStream& GetData() const { return FData; }
    bool IsExifBlock(bool checkID = true) override;
    bool IsIPTCBlock(bool checkID = true) override;
    // XMP: the data starts with the 29-byte JPEG header (whatever follows), or
    // is 20 bytes at least and starts with "<?xpacket ".
    bool IsXMPBlock(bool checkID = true) override;

protected:
    // Whether the block's identifier marks it as a carrier of that kind of data.
    virtual bool HasExifBlockID() const { return false; }
    virtual bool HasIPTCBlockID() const { return false; }
    virtual bool HasXMPBlockID() const { return false; }

private:
    TDataStream FData;
};

} // namespace Kestrix::Exif
