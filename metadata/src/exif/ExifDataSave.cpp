// Saving the EXIF container into JPEG, PSD and TIFF images, and the edits that
// go with saving: removing the maker note or the padding, copying another
// container's tags.
#include "ExifBlockLayout.h"
#include "kestrix/adobe/AdobeResBlock.h"
#include "kestrix/adobe/AdobeResBlockRebuild.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/jpeg/JPEGMarkers.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/jpeg/JPEGWriters.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <array>

namespace Kestrix::Exif {

namespace {

constexpr std::array<TExifSectionKind, 6> AllKinds = {
    TExifSectionKind::esGeneral, TExifSectionKind::esDetails,   TExifSectionKind::esInterop,
    TExifSectionKind::esGPS,     TExifSectionKind::esThumbnail, TExifSectionKind::esMakerNote,
};

// EXIF requires a version in every Exif directory (ExifVersion) and in every
// GPS directory (GPSVersionID), and exiftool reports one without it. A
// directory that setting fields creates gets the version of the standard its
// fields come from (Exif 2.3: "0230", as a new Exif version object reads;
// GPS 2.3.0.0, as exiftool gives a new one); one read from the file keeps
// what its camera wrote.
void AddVersionToNewDirectory(TExifData& data, TExifSectionKind kind, TTiffTagID tag,
                              TTiffDataType type, std::span<const std::uint8_t> version) {
    TExtendableExifSection& section = data.GetSection(kind);
    if (section.GetCount() == 0 || section.GetFirstTagHeaderOffset() != 0 ||
        section.Find(tag) != nullptr) {
        return;
    }
    section.AddOrUpdate(tag, type, static_cast<std::int32_t>(version.size()), version.data());
}

void AddVersionsToNewDirectories(TExifData& data) {
    constexpr std::array<std::uint8_t, 4> exifVersion{'0', '2', '3', '0'};
    constexpr std::array<std::uint8_t, 4> gpsVersion{2, 3, 0, 0};
    AddVersionToNewDirectory(data, TExifSectionKind::esDetails, TagIDs::ttExifVersion,
                             TTiffDataType::tdUndefined, exifVersion);
    AddVersionToNewDirectory(data, TExifSectionKind::esGPS, TagIDs::ttGPSVersionID,
                             TTiffDataType::tdByte, gpsVersion);
}

// ---------------------------------------------------------------------------
// JPEG

// The frame header's size: SOF0..SOF3 and SOF5..SOF7 hold the precision, then
// the height and the width as big-endian words.
bool ReadFrameSize(TStream& input, std::uint32_t& width, std::uint32_t& height) {
    const std::int64_t start = input.GetPosition();
    bool found = false;
    const TJPEGMarkers frames{0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7};
    for (const auto& segment : ParseJPEGSegments(input, frames)) {
        const auto data = segment->GetData().GetBytes();
        if (data.size() >= 6) {
            height = (std::uint32_t{data[1]} << 8) | data[2];
            width = (std::uint32_t{data[3]} << 8) | data[4];
            found = true;
            break;
        }
    }
    input.SetPosition(start);
    return found;
}

void RefreshImageSize(TExifData& data, TStream& input) {
    TExtendableExifSection& details = data.GetSection(TExifSectionKind::esDetails);
    if (details.Find(TagIDs::ttExifImageWidth) == nullptr &&
        details.Find(TagIDs::ttExifImageHeight) == nullptr) {
        return;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (ReadFrameSize(input, width, height)) {
        // Through the properties, so that the XMP mirrors follow; a size that
        // is right already changes nothing, the XMP packet included.
        data.SetExifImageWidth(TLongWordTagValue(width));
        data.SetExifImageHeight(TLongWordTagValue(height));
    }
}

// The Exif APP1 and the XMP APP1 each take one segment: either that does not
// fit is refused before the first byte is written.
void CheckFitsSegment(const TSavedStreamPersist& saved, std::size_t headerSize) {
    if (!saved.Empty() &&
        saved.GetSize() + static_cast<std::int64_t>(headerSize) > MaxJPEGSegmentDataSize) {
        throw EJPEGSegmentTooLarge();
    }
}

void WriteJPEG(TExifData& data, TStream& input, TStream& output) {
    RefreshImageSize(data, input);
    AddVersionsToNewDirectories(data);
    TSavedStreamPersist exif(data);
    TSavedStreamPersist xmp(data.GetXMPPacket());
    CheckFitsSegment(exif, ExifHeader.size());
    CheckFitsSegment(xmp, XMPHeader.size());
    ReplaceJPEGApp1Blocks(input, output, &exif, &xmp);
}

// ---------------------------------------------------------------------------
// PSD

void WritePSD(TExifData& data, TStream& input, TStream& output) {
    // They travel as resources of their own in a PSD file.
    data.GetSection(TExifSectionKind::esGeneral).Remove({TagIDs::ttXMP, TagIDs::ttIPTC});
    AddVersionsToNewDirectories(data);
    TSavedStreamPersist exif(data);
    TXMPPacket& xmp = data.GetXMPPacket();
    const std::array<TNewAdobeBlock, 3> newBlocks{{
        {AdobeResExif, &exif},
        {AdobeResIPTC, &data.GetEmbeddedIPTC()},
        {AdobeResXMP, &xmp},
    }};
    // A resource of the kind written anew goes whether or not its content is
    // recognisable, so that the file never holds two of it.
    const bool writesExif = !exif.Empty();
    const bool writesXMP = !xmp.Empty();
    RewritePSDResources(input, output, newBlocks, [&](IAdobeResBlock& block) {
        return block.IsExifBlock(true) || block.IsXMPBlock(true) ||
               (writesExif && block.GetTypeID() == AdobeResExif) ||
               (writesXMP && block.GetTypeID() == AdobeResXMP);
    });
}

// ---------------------------------------------------------------------------
// TIFF

bool IsMainImageDirectory(const ITiffDirectory& directory) {
    return directory.GetParent() == nullptr && directory.GetIndex() == 0;
}

bool IsSecondDirectory(const ITiffDirectory& directory) {
    return directory.GetParent() == nullptr && directory.GetIndex() == 1;
}

// The tags through which a rewrite finds and moves a directory's image data:
// they stay the file's own.
bool IsImageDataTag(TTiffTagID id) {
    return id == TagIDs::ttJPEGInterchangeFormat || id == TagIDs::ttJPEGInterchangeFormatLength ||
           id == TagIDs::ttStripOffsets || id == TagIDs::ttStripByteCounts ||
           id == TagIDs::ttTileOffsets || id == TagIDs::ttTileByteCounts;
}

bool HasFirstDirectory(TStream& input) {
    const std::int64_t start = input.GetPosition();
    const auto parser = CreateTiffParser(input);
    const bool found = parser->begin() != parser->end();
    input.SetPosition(start);
    return found;
}

// The Exif directory: its Interoperability directory is written from the
// container, and the pointer stored with the section (which may point at
// stale data) is never copied.
class TDetailsCallback final : public ITiffRewriteCallback {
public:
    explicit TDetailsCallback(TExifData& owner) : FOwner(owner) {}

    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override {
        TExifSection& interop = FOwner.GetSection(TExifSectionKind::esInterop);
        if (interop.GetCount() > 0) {
            rewriter.AddSubDirectory(TagIDs::ttInteropOffset,
                                     BorrowedView<ITiffDirectory>(&interop), nullptr);
        }
    }
    void FilterOldTag(const ITiffDirectory&, TTiffTagID tagID, bool& rewrite,
                      TTiffDataType) override {
        if (tagID == TagIDs::ttInteropOffset) {
            rewrite = false;
        }
    }

private:
    TExifData& FOwner;
};

} // namespace

// IFD0 of the main chain takes the container's tags in place of its own
// metadata tags, and its Exif and GPS directories from the container; tag 700
// carries the XMP packet. A second directory that was loaded as the EXIF
// thumbnail directory takes the thumbnail section's tags (its image data stays
// the file's). Every other directory (other pages, sub-images) is copied as it
// is.
class TExifData::TTiffCallback final : public ITiffRewriteCallback {
public:
    explicit TTiffCallback(TExifData& owner) : FOwner(owner), FDetailsCallback(owner) {}

    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override {
        const auto& source = rewriter.GetSource();
        if (source && IsSecondDirectory(*source) && HasThumbnailDirectory()) {
            for (TExifTag& tag : FOwner.GetSection(TExifSectionKind::esThumbnail)) {
                if (!IsImageDataTag(tag.GetID())) {
                    rewriter.AddTag(BorrowedView<ITiffTag>(&tag));
                }
            }
            return;
        }
        if (!source || !IsMainImageDirectory(*source)) {
            return;
        }
        TExifSection& general = FOwner.GetSection(TExifSectionKind::esGeneral);
        for (TExifTag& tag : general) {
            const TTiffTagID id = tag.GetID();
            if (id != TagIDs::ttExifOffset && id != TagIDs::ttGPSOffset && id != TagIDs::ttXMP) {
                rewriter.AddTag(BorrowedView<ITiffTag>(&tag));
            }
        }
        TExifSection& details = FOwner.GetSection(TExifSectionKind::esDetails);
        if (details.GetCount() > 0) {
            rewriter.AddSubDirectory(TagIDs::ttExifOffset, BorrowedView<ITiffDirectory>(&details),
                                     &FDetailsCallback);
        }
        TExifSection& gps = FOwner.GetSection(TExifSectionKind::esGPS);
        if (gps.GetCount() > 0) {
            rewriter.AddSubDirectory(TagIDs::ttGPSOffset, BorrowedView<ITiffDirectory>(&gps),
                                     nullptr);
        }
        TXMPPacket& xmp = FOwner.GetXMPPacket();
        if (!xmp.Empty()) {
            rewriter.AddTag(TagIDs::ttXMP, xmp, TTiffDataType::tdByte);
        }
    }

    void FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID, bool& rewrite,
                      TTiffDataType dataType) override {
        // Tag 700 goes for a packet written in its place, or when the packet
        // it held was taken and then emptied; one the container could not
        // take (no "<?xpacket" wrapper) stays as it is.
        const bool replacesXMP = tagID == TagIDs::ttXMP &&
                                 (!FOwner.GetXMPPacket().Empty() ||
                                  FOwner.GetMetadataInSource().Contains(TJPEGMetadataKind::mkXMP));
        if (IsMainImageDirectory(source) &&
            (replacesXMP || IsMetadataTagOfTiffFile(tagID, dataType))) {
            rewrite = false;
        }
        // A tag taken out of the thumbnail section goes from the file too.
        if (IsSecondDirectory(source) && HasThumbnailDirectory() && !IsImageDataTag(tagID) &&
            FOwner.GetSection(TExifSectionKind::esThumbnail).Find(tagID) == nullptr) {
            rewrite = false;
        }
    }

private:
    // The load took the second directory for the EXIF thumbnail directory.
    bool HasThumbnailDirectory() const {
        return FOwner.GetSection(TExifSectionKind::esThumbnail).GetCount() > 0;
    }

    TExifData& FOwner;
    TDetailsCallback FDetailsCallback;
};

namespace {

// The container's tags go into the first directory; a TIFF without one would
// lose them while the save looked successful, so it is refused.
void WriteTIFF(TExifData& data, TStream& input, TStream& output) {
    if ((!data.Empty() || !data.GetXMPPacket().Empty()) && !HasFirstDirectory(input)) {
        throw EInvalidTiffData();
    }
    AddVersionsToNewDirectories(data);
    RewriteTiffStream(input, output, &data.GetTiffRewriteCallback());
}

} // namespace

// ---------------------------------------------------------------------------

TExifData::TExifData()
    : TCustomExifData(true), FTiffRewriteCallback(std::make_unique<TTiffCallback>(*this)) {}

TExifData::~TExifData() = default;

TGraphicWriterSelector TExifData::GetWriterSelector() {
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

void TExifData::SaveToGraphic(const std::string& fileName) {
    RewriteFileInPlace(fileName, GetWriterSelector());
}

void TExifData::SaveToGraphic(IStreamPersist& graphic) {
    RewritePersistInPlace(graphic, GetWriterSelector());
}

void TExifData::RemoveMakerNote() {
    GetSection(TExifSectionKind::esDetails).Remove(TagIDs::ttMakerNote);
}

void TExifData::RemovePaddingTags() {
    // The maker note's own directory is never written again: its bytes travel
    // as they are, padding and all.
    for (const TExifSectionKind kind : AllKinds) {
        if (kind != TExifSectionKind::esMakerNote) {
            GetSection(kind).RemovePaddingTag();
        }
    }
}

void TExifData::Assign(TCustomExifData* source) {
    if (source == nullptr) {
        Clear(true);
        return;
    }
    if (source == this) {
        return;
    }
    BeginUpdate();
    try {
        for (const TExifSectionKind kind : AllKinds) {
            GetSection(kind).Assign(&source->GetSection(kind));
        }
        FMakerNoteOrigin = {};
        TExifSection& sourceDetails = source->GetSection(TExifSectionKind::esDetails);
        if (const auto home = FindMakerNoteHome(*source, sourceDetails)) {
            FMakerNoteOrigin = {GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote),
                                home->Offset};
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

} // namespace Kestrix::Exif
