// Reading the EXIF container from JPEG, PSD and TIFF images.
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/jpeg/JPEGMarkers.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Streams.h"

namespace Kestrix::Exif {

// The static_cast is not checked at run time: it relies on the base class's section for this kind
// really being a TExtendableExifSection.
TExtendableExifSection& TExifData::GetSection(TExifSectionKind kind) {
    return static_cast<TExtendableExifSection&>(TCustomExifData::GetSection(kind));
}

bool TExifData::LoadFromGraphic(TStream& stream) {
    // The source bookkeeping is reset before probing, so a stream that matches no format returns
    // false with all three left empty.
    FMetadataInSource = {};
    FXMPSegmentPosition = 0;
    FXMPPacketSizeInSource = 0;
    bool recognised = false;
    RunLoad([&] {
        Clear(true);
        if (IsJPEGStream(stream)) {
            recognised = true;
            LoadFromJPEG(stream);
        } else if (IsPSDStream(stream)) {
            recognised = true;
            LoadFromPSD(stream);
        } else {
            TEndianness endianness;
            if (CheckTiffHeader(stream, endianness, false)) {
                recognised = true;
                // A bare TIFF is loaded with fromTiffFile set, so its second directory counts as a
                // thumbnail only if shaped like one, and maker-note blocks are not gathered.
                LoadTiffBlock(stream, true);
                // A TIFF has no separate segments, so the flags follow from what the load
                // produced.
                if (!Empty()) {
                    FMetadataInSource.Include(TJPEGMetadataKind::mkExif);
                }
                if (!GetXMPPacket().Empty()) {
                    FMetadataInSource.Include(TJPEGMetadataKind::mkXMP);
                }
            }
        }
    });
    return recognised;
}

void TExifData::LoadFromJPEG(TStream& stream) {
    // Only APP1 segments are scanned; the first Exif and first XMP segment win, and later
    // duplicates are ignored.
    for (const auto& segment : ParseJPEGSegments(stream, {jmApp1})) {
        if (!FMetadataInSource.Contains(TJPEGMetadataKind::mkExif) && segment->IsExifBlock(true)) {
            FMetadataInSource.Include(TJPEGMetadataKind::mkExif);
            TStream& data = segment->GetData();
            data.SetPosition(0);
            // LoadTiffBlock sets FOffsetBase relative to the segment's data, so the next step adds
            // the segment's place in the file.
            LoadTiffBlock(data, false);
            // The TIFF header's place in the file.
            FOffsetBase += segment->GetOffsetOfData();
        } else if (!FMetadataInSource.Contains(TJPEGMetadataKind::mkXMP) &&
                   segment->IsXMPBlock(true)) {
            FMetadataInSource.Include(TJPEGMetadataKind::mkXMP);
            FXMPSegmentPosition = segment->GetOffset();
            FXMPPacketSizeInSource = segment->GetData().GetSize();
            // The packet keeps a reference to the segment and parses it only when first needed.
            GetXMPPacket().SetDataToLazyLoad(segment);
        }
    }
}

void TExifData::LoadFromPSD(TStream& stream) {
    TPSDInfo info;
    for (const auto& block : ParsePSDResources(stream, info)) {
        if (!FMetadataInSource.Contains(TJPEGMetadataKind::mkExif) && block->IsExifBlock(true)) {
            FMetadataInSource.Include(TJPEGMetadataKind::mkExif);
            TStream& data = block->GetData();
            data.SetPosition(0);
            // Unlike the JPEG path, FOffsetBase stays relative to the resource's data and
            // FXMPSegmentPosition stays 0.
            LoadTiffBlock(data, false);
        } else if (!FMetadataInSource.Contains(TJPEGMetadataKind::mkXMP) &&
                   block->IsXMPBlock(true)) {
            FMetadataInSource.Include(TJPEGMetadataKind::mkXMP);
            FXMPPacketSizeInSource = block->GetData().GetSize();
            GetXMPPacket().SetDataToLazyLoad(block);
        }
    }
}

bool TExifData::LoadFromGraphic(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    return LoadFromGraphic(stream);
}

bool TExifData::LoadFromGraphic(IStreamPersist& graphic) {
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    // The graphic's bytes are rewound so that format probing starts at the first byte.
    stream.SetPosition(0);
    return LoadFromGraphic(stream);
}

void TExifData::LoadFromStream(TStream& stream) {
    RunLoad([&] {
        // Only a raw TIFF or Exif block is read here: no format probing, and FMetadataInSource is
        // left as it was.
        Clear(false);
        LoadTiffBlock(stream, false);
    });
}

} // namespace Kestrix::Exif
