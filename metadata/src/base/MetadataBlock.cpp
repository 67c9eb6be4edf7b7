/*
 * Base storage for metadata blocks. TMetadataDataStream is a memory stream whose writes, resizes,
 * clears and loads throw while changes are disabled, and each TMetadataBlock keeps its data in one
 * such stream. The Is*Block tests apply an optional ID check and then look at the data's first
 * bytes to tell Exif, IPTC and XMP contents apart.
 */
#include "kestrix/base/MetadataBlock.h"

#include "kestrix/base/ByteText.h"
#include "kestrix/base/IIMHeader.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"

namespace Kestrix::Exif {

namespace {

// "II" or "MM", then 42 in either byte order.
bool StartsWithTiffHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) {
        return false;
    }
    // Example: "II" then 2A 00, or "MM" then 00 2A; mixed pairs also pass, since mark and number
    // are tested apart.
    const bool mark = (bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M');
    const bool magic =
        (bytes[2] == 0x2A && bytes[3] == 0x00) || (bytes[2] == 0x00 && bytes[3] == 0x2A);
    return mark && magic;
}

} // namespace

// ---------------------------------------------------------------------------

void TMetadataDataStream::CheckChangesAllowed() const {
    if (FDisableChanges) {
        throw EStreamError(Consts::SStreamReadOnly);
    }
}

std::size_t TMetadataDataStream::Write(const void* buffer, std::size_t count) {
    CheckChangesAllowed();
    return TMemoryStream::Write(buffer, count);
}

void TMetadataDataStream::SetSize(std::int64_t newSize) {
    CheckChangesAllowed();
    TMemoryStream::SetSize(newSize);
}

void TMetadataDataStream::Clear() {
    CheckChangesAllowed();
    TMemoryStream::Clear();
}

void TMetadataDataStream::LoadFromStream(TStream& source) {
    CheckChangesAllowed();
    TMemoryStream::LoadFromStream(source);
}

// ---------------------------------------------------------------------------

TMetadataBlock::TMetadataBlock(IStreamPersist* dataSource) {
    if (dataSource != nullptr) {
        // The source saves straight into the data; a null source leaves it empty.
        dataSource->SaveToStream(FData);
    }
}

TMetadataBlock::TMetadataBlock(TStream& dataSource, std::int64_t bytesToRead) {
    // Zero or negative counts leave the data empty without reading.
    if (bytesToRead <= 0) {
        return;
    }
    // Checked first, so that a claimed size never allocates beyond the source.
    if (bytesToRead > dataSource.BytesLeft()) {
        throw EReadError();
    }
    FData.CopyFrom(dataSource, bytesToRead);
    // Rewound so readers start at the first byte.
    FData.SetPosition(0);
}

TMetadataBlock::~TMetadataBlock() {
    FData.SetDisableChanges(false);
}

bool TMetadataBlock::IsExifBlock(bool checkID) {
    if (checkID && !HasExifBlockID()) {
        return false;
    }
    auto bytes = FData.GetBytes();
    // Fewer than 8 bytes never count, even when they start with a TIFF mark.
    if (bytes.size() < 8) {
        return false;
    }
    // The Exif prefix is optional: both prefixed data and a bare TIFF header pass.
    if (BytesStartWith(bytes, ExifHeader)) {
        bytes = bytes.subspan(ExifHeader.size());
    }
    return StartsWithTiffHeader(bytes);
}

bool TMetadataBlock::IsIPTCBlock(bool checkID) {
    // Rewound before any return, since the IIM check reads from the current position; rewound
    // again afterwards so callers still find the data at its start.
    FData.SetPosition(0);
    if (checkID && !HasIPTCBlockID()) {
        return false;
    }
    const bool result = StartsWithIIMHeader(FData);
    FData.SetPosition(0);
    return result;
}

bool TMetadataBlock::IsXMPBlock(bool checkID) {
    if (checkID && !HasXMPBlockID()) {
        return false;
    }
    const auto bytes = FData.GetBytes();
    // The JPEG header names XMP by itself: phones and other tools write packets
    // without the "<?xpacket" wrapper, and such a segment must be found (and
    // replaced on saving) like any other.
    if (BytesStartWith(bytes, XMPHeader)) {
        return true;
    }
    // A packet start counts only with at least 20 bytes of data.
    return bytes.size() >= 20 && BytesStartWith(bytes, XMPPacketStart);
}

} // namespace Kestrix::Exif
