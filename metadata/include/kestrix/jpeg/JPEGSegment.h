// JPEG marker segments as metadata blocks.
#pragma once

#include "kestrix/base/MetadataBlock.h"
#include "kestrix/jpeg/JPEGMarkers.h"

#include <cstdint>
#include <memory>

namespace Kestrix::Exif {

// The Adobe resource blocks an APP13 segment carries are read by the adobe
// layer, which also defines the members of the segment that reach them.
class IAdobeResBlockEnumerator;

// A JPEG marker segment: FF, the marker, then (unless the marker stands alone) a
// big-endian length word counting itself and the data, then the data.
class IJPEGSegment : public virtual IMetadataBlock {
public:
    // The Adobe resource blocks of an APP13 segment; none for any other segment.
    virtual std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() = 0;
    virtual std::uint8_t GetMarkerNum() const = 0;
    // An APP13 segment whose data starts with an Adobe prefix (the prefix alone
    // included).
    virtual bool IsAdobeApp13() = 0;
};

// A segment found in a stream by the scanner.
class IFoundJPEGSegment : public virtual IJPEGSegment {
public:
    // The offset of the FF byte just before the marker byte.
    virtual std::int64_t GetOffset() const = 0;
    virtual std::int64_t GetOffsetOfData() const = 0;
    // Marker, length word and data: the bytes the segment takes in the stream.
    virtual std::int64_t GetTotalSize() const = 0;
};

// A segment built in memory.
class TUserJPEGSegment : public TMetadataBlock,
                         public virtual IJPEGSegment,
                         public IStreamPersistEx,
                         // Lets the enumerator of its Adobe blocks keep it alive.
                         public std::enable_shared_from_this<TUserJPEGSegment> {
public:
    explicit TUserJPEGSegment(std::uint8_t markerNum = 0, IStreamPersist* source = nullptr);

    std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() override;
    std::uint8_t GetMarkerNum() const override { return FMarkerNum; }
    bool IsAdobeApp13() override;
    // Only an Adobe APP13 segment can be an IPTC block: one of its resource
    // blocks must be.
    bool IsIPTCBlock(bool checkID = true) override;

    // Reads a whole segment from its first FF byte; raises EReadError when the
    // length or the data is cut short (the data is then empty).
    void LoadFromStream(TStream& stream) override;
    // Raises EJPEGSegmentTooLarge when the data does not fit one segment.
    void SaveToStream(TStream& stream) override;
    bool Empty() const override;

protected:
    bool HasExifBlockID() const override { return FMarkerNum == jmApp1; }
    bool HasIPTCBlockID() const override { return FMarkerNum == jmApp13; }
    bool HasXMPBlockID() const override { return FMarkerNum == jmApp1; }
    std::int32_t GetAdobeHeaderSize() const { return FAdobeHeaderSize; }

private:
    std::uint8_t FMarkerNum;
    std::int32_t FAdobeHeaderSize = 0;
};

class TFoundJPEGSegment : public TUserJPEGSegment, public virtual IFoundJPEGSegment {
public:
    // `source` stands just after the segment's length word (just after the
    // marker for a marker that stands alone); `dataSize` bytes are read from it.
    TFoundJPEGSegment(std::uint8_t markerNum, TStream& source, std::int32_t dataSize);

    std::int64_t GetOffset() const override { return FOffset; }
    std::int64_t GetOffsetOfData() const override { return FOffset + 4; }
    std::int64_t GetTotalSize() const override;

private:
    std::int64_t FOffset;
};

} // namespace Kestrix::Exif
