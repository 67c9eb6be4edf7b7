// Loading one EXIF block into the container's sections.
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "kestrix/tiff/TiffTypes.h"

#include <algorithm>

namespace Kestrix::Exif {

namespace {

constexpr std::size_t SectionIndex(TExifSectionKind kind) {
    return static_cast<std::size_t>(kind) - 1;
}

// A copy of a parsed tag's data as the file stores it: the parser hands data
// over in host byte order, element by element.
std::shared_ptr<IMetadataBlock> FileOrderCopy(ITiffTag& tag, TEndianness fileEndianness) {
    auto copy = std::make_shared<TMetadataBlock>();
    copy->GetData().WriteBuffer(
        TiffDataInByteOrder(tag.GetData().GetBytes(), tag.GetDataType(), fileEndianness));
    copy->GetData().SetPosition(0);
    return copy;
}

} // namespace

void TCustomExifData::LoadTiffBlock(TStream& stream, bool fromTiffFile) {
    // An Exif signature makes it an EXIF block whatever the caller said.
    if (MatchHeader(stream, ExifHeader, false)) {
        fromTiffFile = false;
    }
    RunLoad([&] {
        // What an earlier block handed to the embedded containers goes.
        FEmbeddedIPTC->Clear();
        if (FXMPFromBlock && FXMPPacket->GetDataToLazyLoad() == FXMPFromBlock) {
            FXMPPacket->Clear();
        }
        FXMPFromBlock.reset();

        const std::shared_ptr<ITiffParser> parser = CreateTiffParser(stream);
        FOffsetBase = parser->GetBasePosition();
        FLoadedBlockSize = std::max<std::int64_t>(0, stream.GetSize() - FOffsetBase);
        FEndianness = parser->GetEndianness();
        for (const auto& directory : *parser) {
            if (directory->GetIndex() == 0) {
                LoadMainDirectory(*directory, fromTiffFile);
                continue;
            }
            // The second directory of a TIFF image is another page unless it
            // has the shape of an EXIF thumbnail directory.
            if (!fromTiffFile || directory->IsThumbnailDirectory()) {
                LoadThumbnailDirectory(*directory);
            }
            break;
        }
        LoadSubDirectory(*parser, TExifSectionKind::esGeneral, TagIDs::ttExifOffset,
                         TExifSectionKind::esDetails, fromTiffFile);
        LoadSubDirectory(*parser, TExifSectionKind::esGeneral, TagIDs::ttGPSOffset,
                         TExifSectionKind::esGPS, fromTiffFile);
        LoadSubDirectory(*parser, TExifSectionKind::esDetails, TagIDs::ttInteropOffset,
                         TExifSectionKind::esInterop, fromTiffFile);
        ChooseMakerNoteType();
    });
}

void TCustomExifData::LoadMainDirectory(IFoundTiffDirectory& directory, bool fromTiffFile) {
    FSections[SectionIndex(TExifSectionKind::esGeneral)]->Load(directory, fromTiffFile);
    const TEndianness endianness = directory.GetParser()->GetEndianness();
    // The embedded containers get copies, so that neither depends on the
    // stream or on the tags staying in the section.
    if (const auto iptcTag = directory.FindTag(TagIDs::ttIPTC)) {
        auto block = FileOrderCopy(*iptcTag, endianness);
        if (block->IsIPTCBlock(false)) {
            FEmbeddedIPTC->SetDataToLazyLoad(std::move(block));
        }
    }
    if (fromTiffFile || FXMPPacket->Empty()) {
        if (const auto xmpTag = directory.FindTag(TagIDs::ttXMP)) {
            auto block = FileOrderCopy(*xmpTag, endianness);
            if (block->IsXMPBlock(false)) {
                FXMPFromBlock = block;
                FXMPPacket->SetDataToLazyLoad(std::move(block));
            }
        }
    }
}

void TCustomExifData::LoadThumbnailDirectory(IFoundTiffDirectory& directory) {
    FSections[SectionIndex(TExifSectionKind::esThumbnail)]->Load(directory, false);
    TJPEGImage& thumbnail = EnsureThumbnail();
    WatchThumbnail(false);
    if (directory.TryLoadThumbnail(thumbnail)) {
        WatchThumbnail(true);
    } else {
        FThumbnailOrNil.reset();
    }
}

void TCustomExifData::LoadSubDirectory(ITiffParser& parser, TExifSectionKind source,
                                       TTiffTagID pointerID, TExifSectionKind target,
                                       bool fromTiffFile) {
    TExifTag* const pointer = FSections[SectionIndex(source)]->Find(pointerID);
    if (pointer == nullptr) {
        return;
    }
    if (const auto directory = parser.ParseSubDirectory(*pointer)) {
        FSections[SectionIndex(target)]->Load(*directory, fromTiffFile);
    }
}

} // namespace Kestrix::Exif
