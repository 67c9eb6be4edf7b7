// Loading and saving the XMP packet in JPEG, PSD and TIFF files.
#include "kestrix/adobe/AdobeResBlock.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/base/RewriteInPlace.h"
#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/jpeg/JPEGMarkers.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/jpeg/JPEGWriters.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "kestrix/tiff/TiffTypes.h"
#include "kestrix/xmp/XMPPacket.h"

#include <array>

namespace Kestrix::Exif {

namespace {

// Resource 1060 and tag 700 are XMP by their number alone: a packet there
// without the "<?xpacket" wrapper is still the file's XMP, to be loaded and
// replaced rather than kept beside a new one or dropped unread.
bool IsXMPResource(IAdobeResBlock& block) {
    return block.GetTypeID() == AdobeResXMP;
}

std::shared_ptr<IMetadataBlock> FindJPEGBlock(TStream& stream) {
    for (const auto& segment : ParseJPEGSegments(stream, {jmApp1})) {
        if (segment->IsXMPBlock(true)) {
            return segment;
        }
    }
    return nullptr;
}

std::shared_ptr<IMetadataBlock> FindPSDBlock(TStream& stream) {
    TPSDInfo info;
    for (const auto& block : ParsePSDResources(stream, info)) {
        if (IsXMPResource(*block)) {
            return block;
        }
    }
    return nullptr;
}

// A copy of the tag's data as the file stores it, so that the packet depends
// neither on the stream nor on the parser; some writers give the tag a type
// other than BYTE or UNDEFINED, whose data the parser hands over swapped.
std::shared_ptr<IMetadataBlock> FindTiffBlock(TStream& stream) {
    const auto parser = CreateTiffParser(stream);
    for (const auto& directory : *parser) {
        const auto tag = directory->FindTag(TagIDs::ttXMP);
        if (!tag) {
            return nullptr;
        }
        auto block = std::make_shared<TMetadataBlock>();
        block->GetData().WriteBuffer(TiffDataInByteOrder(
            tag->GetData().GetBytes(), tag->GetDataType(), parser->GetEndianness()));
        block->GetData().SetPosition(0);
        return block;
    }
    return nullptr;
}

// The new XMP segment follows the APP0 segments and the Exif segment, and the
// file's first XMP segment goes; extended XMP segments stay where they are.
void WriteJPEG(TXMPPacket& packet, TStream& input, TStream& output) {
    TSavedStreamPersist saved(packet);
    // Refused before the first byte is written.
    if (saved.GetSize() + static_cast<std::int64_t>(XMPHeader.size()) > MaxJPEGSegmentDataSize) {
        throw EJPEGSegmentTooLarge();
    }
    ReplaceJPEGApp1Blocks(input, output, nullptr, &saved);
}

void WritePSD(TXMPPacket& packet, TStream& input, TStream& output) {
    const std::array<TNewAdobeBlock, 1> newBlocks{{{AdobeResXMP, &packet}}};
    RewritePSDResources(input, output, newBlocks, IsXMPResource);
}

// Tag 700 goes into the first directory; a TIFF without one would lose the
// packet while the save looked successful, so it is refused.
void WriteTIFF(TXMPPacket& packet, TStream& input, TStream& output) {
    if (!packet.Empty() && !HasFirstTiffDirectory(input)) {
        throw EInvalidTiffData();
    }
    RewriteTiffStream(input, output, &packet.GetTiffRewriteCallback());
}

} // namespace

void TXMPPacket::LoadBlock(std::shared_ptr<IMetadataBlock> block) {
    SetDataToLazyLoad(std::move(block));
    CompleteDeferredLoad();
}

bool TXMPPacket::LoadFromGraphic(TStream& stream) {
    std::shared_ptr<IMetadataBlock> block;
    bool recognised = true;
    if (IsJPEGStream(stream)) {
        block = FindJPEGBlock(stream);
    } else if (IsPSDStream(stream)) {
        block = FindPSDBlock(stream);
    } else if (IsTiffStream(stream)) {
        block = FindTiffBlock(stream);
    } else {
        recognised = false;
    }
    if (block) {
        LoadBlock(std::move(block));
    } else {
        Clear();
    }
    return recognised;
}

bool TXMPPacket::LoadFromGraphic(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    return LoadFromGraphic(stream);
}

bool TXMPPacket::LoadFromGraphic(IStreamPersist& graphic) {
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    stream.SetPosition(0);
    return LoadFromGraphic(stream);
}

TGraphicWriterSelector TXMPPacket::GetWriterSelector() {
    return [this](TStream& stream) -> TGraphicWriter {
        if (IsJPEGStream(stream)) {
            return [this](TStream& input, TStream& output) { WriteJPEG(*this, input, output); };
        }
        if (IsPSDStream(stream)) {
            return [this](TStream& input, TStream& output) { WritePSD(*this, input, output); };
        }
        if (IsTiffStream(stream)) {
            return [this](TStream& input, TStream& output) { WriteTIFF(*this, input, output); };
        }
        return {};
    };
}

void TXMPPacket::SaveToGraphic(const std::string& fileName) {
    RewriteFileInPlace(fileName, GetWriterSelector());
}

void TXMPPacket::SaveToGraphic(IStreamPersist& graphic) {
    RewritePersistInPlace(graphic, GetWriterSelector());
}

} // namespace Kestrix::Exif
