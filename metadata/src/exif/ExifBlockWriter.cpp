// Writing the container as one EXIF block: a TIFF structure whose directories
// follow one another from offset 8 (IFD0, Exif, Interoperability, GPS, IFD1 and
// the thumbnail), each directory followed by its out-of-line data (each value
// on a word boundary), with the camera's maker note left at the offset it was
// loaded from.
#include "ExifBlockLayout.h"
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/tiff/TiffRewriter.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace Kestrix::Exif {

namespace {

// Every offset of a TIFF structure is an unsigned 32-bit number.
constexpr std::int64_t MaxBlockOffset = 0xFFFFFFFF;
constexpr std::int64_t TiffHeaderSize = 8;
constexpr std::int64_t EntrySize = 12;

constexpr std::size_t IndexOf(TExifSectionKind kind) {
    return static_cast<std::size_t>(kind) - 1;
}

constexpr std::array<TExifSectionKind, 6> AllKinds = {
    TExifSectionKind::esGeneral, TExifSectionKind::esDetails,   TExifSectionKind::esInterop,
    TExifSectionKind::esGPS,     TExifSectionKind::esThumbnail, TExifSectionKind::esMakerNote,
};

// The tag through which a directory (or, for IFD1, the thumbnail) is found.
TTiffTagID PointerTagOf(TExifSectionKind kind) {
    switch (kind) {
    case TExifSectionKind::esDetails:
        return TagIDs::ttExifOffset;
    case TExifSectionKind::esInterop:
        return TagIDs::ttInteropOffset;
    case TExifSectionKind::esGPS:
        return TagIDs::ttGPSOffset;
    case TExifSectionKind::esThumbnail:
        return TagIDs::ttJPEGInterchangeFormat;
    default:
        return 0;
    }
}

// A damaged file may hold a tag twice. The writer gives one copy its new
// value (an offset, a length), so any other would keep pointing at what is no
// longer there: only one is kept.
void KeepOneCopy(TExtendableExifSection& section, TTiffTagID id) {
    int copies = 0;
    for (const TExifTag& tag : section) {
        copies += tag.GetID() == id ? 1 : 0;
    }
    for (; copies > 1; --copies) {
        section.Remove(id);
    }
}

// TIFF wants values and directories on word boundaries: every value is
// followed by a zero byte when its size is odd.
std::int64_t Even(std::int64_t size) {
    return size + (size & 1);
}

// The room a tag's data takes after its directory.
std::int64_t OutOfLineSize(const TExifTag& tag) {
    const std::int64_t size = tag.GetDataSize();
    return size > 4 ? Even(size) : 0;
}

void WriteZeros(TStream& stream, std::int64_t count) {
    static constexpr std::array<std::uint8_t, 4096> zeros{};
    while (count > 0) {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, zeros.size()));
        stream.WriteBuffer(zeros.data(), chunk);
        count -= static_cast<std::int64_t>(chunk);
    }
}

std::uint32_t CheckedOffset(std::int64_t offset) {
    if (offset < 0 || offset > MaxBlockOffset) {
        throw EExifBlockTooLarge();
    }
    return static_cast<std::uint32_t>(offset);
}

} // namespace

std::optional<std::int32_t> OffsetSchemaOf(const TExifSection& details) {
    const TExifTag* const schema = details.Find(TagIDs::ttOffsetSchema);
    if (schema == nullptr || schema->GetDataType() != TTiffDataType::tdSLong ||
        schema->GetElementCount() != 1) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    std::memcpy(&value, schema->GetBytes().data(), sizeof(value));
    return value;
}

std::optional<TMakerNoteHome> FindMakerNoteHome(const TCustomExifData& data,
                                                const TExifSection& details) {
    const TExifTag* const makerNote = details.Find(TagIDs::ttMakerNote);
    if (makerNote == nullptr || makerNote->GetDataSize() <= 4 ||
        makerNote->GetOriginalDataOffset64() == 0) {
        return std::nullopt;
    }
    TMakerNoteHome home{makerNote->GetOriginalDataOffset64(), false};
    // An earlier writer that moved the maker note recorded how far; undoing
    // the move puts it where its own offsets expect it. The correction counts
    // only when it lands inside the block as loaded, so a forged value can
    // neither stretch the block nor wrap an offset.
    if (const auto moved = OffsetSchemaOf(details); moved && *moved != 0) {
        const std::int64_t corrected = home.Offset - *moved;
        if (corrected >= TiffHeaderSize &&
            corrected <= data.GetLoadedBlockSize() - makerNote->GetOriginalDataSize()) {
            home = {corrected, true};
        }
    }
    const std::int64_t room =
        std::max<std::int64_t>(makerNote->GetDataSize(), makerNote->GetOriginalDataSize());
    // Below 8 it would cover the TIFF header.
    if (home.Offset < TiffHeaderSize || home.Offset > MaxBlockOffset - room) {
        return std::nullopt;
    }
    return home;
}

// ---------------------------------------------------------------------------

class TExifBlockWriter {
public:
    explicit TExifBlockWriter(TExifData& data) : FData(data), FMovedOrigin(data.FMakerNoteOrigin) {}

    void Write(TStream& stream);

private:
    struct TKindLayout {
        std::int64_t Start = 0;
        std::int64_t DirectorySize = 0;
        std::int64_t DataSize = 0;
    };

    TExtendableExifSection& Section(TExifSectionKind kind) {
        // The maker-note section is never written as a directory; asking for
        // it would interpret the maker note for nothing.
        return FData.GetSection(kind);
    }
    TKindLayout& Layout(TExifSectionKind kind) { return FLayout[IndexOf(kind)]; }

    void Prepare(TExifSectionKind kind, std::initializer_list<TExifSectionKind> referenced);
    void PlaceMakerNote();
    void PrepareThumbnail();
    void PrepareStrips();
    bool DeclaresNoImage();
    void LayOut();
    std::int64_t DataOffsetOfMakerNote(std::int64_t start);
    void WriteDirectory(TStream& stream, std::int64_t base, TExifSectionKind kind);

    TExifData& FData;
    const TExifData::TMakerNoteOrigin& FMovedOrigin;
    std::array<TKindLayout, 6> FLayout{};
    TExifTag* FMakerNote = nullptr;
    // Bytes that keep their place in the block: the maker note and the blocks
    // outside it that its directories point at.
    struct TFixedArea {
        std::int64_t Start = 0;
        std::int64_t Room = 0;
        std::span<const std::uint8_t> Bytes;
    };
    std::vector<TFixedArea> FFixed;
    // The maker note stays at FMakerNotePos, with FMakerNoteRoom bytes kept free.
    bool FMakerNoteInPlace = false;
    std::int64_t FMakerNotePos = 0;
    std::int64_t FMakerNoteRoom = 0;
    // A maker note that cannot stay where it was goes into the Exif data area,
    // and the offset schema records how far it moved from FMovedFrom.
    std::optional<std::int64_t> FMovedFrom;
    std::vector<std::uint8_t> FThumbnail;
    const std::vector<std::vector<std::uint8_t>>* FStrips = nullptr;
    std::int64_t FStripsSize = 0;
};

void TExifBlockWriter::Prepare(TExifSectionKind kind,
                               std::initializer_list<TExifSectionKind> referenced) {
    TExtendableExifSection& section = Section(kind);
    for (const TExifSectionKind target : referenced) {
        const TTiffTagID pointerID = PointerTagOf(target);
        KeepOneCopy(section, pointerID);
        if (Layout(target).DirectorySize != 0 || target == kind) {
            section.AddOrUpdate(pointerID, TTiffDataType::tdLong, 1);
        } else {
            section.Remove(pointerID);
        }
    }
    if (kind != TExifSectionKind::esGeneral && section.GetCount() == 0) {
        return;
    }
    if (section.GetCount() > 0xFFFF) {
        throw EExifBlockTooLarge();
    }
    TKindLayout& layout = Layout(kind);
    layout.DataSize = 0;
    for (const TExifTag& tag : section) {
        layout.DataSize += OutOfLineSize(tag);
    }
    layout.DirectorySize = EntrySize * section.GetCount() + 6;
}

void TExifBlockWriter::PlaceMakerNote() {
    TExtendableExifSection& details = Section(TExifSectionKind::esDetails);
    FMakerNote = details.Find(TagIDs::ttMakerNote);
    if (FMakerNote == nullptr || FMakerNote->GetDataSize() <= 4) {
        FMakerNote = nullptr;
        return;
    }
    if (const auto home = FindMakerNoteHome(FData, details)) {
        FMakerNoteInPlace = true;
        FMakerNotePos = home->Offset;
        // A maker note that grew keeps its place all the same; the room it
        // takes grows with it.
        FMakerNoteRoom =
            std::max<std::int64_t>(FMakerNote->GetDataSize(), FMakerNote->GetOriginalDataSize());
        if (home->Corrected) {
            const std::int32_t notMoved = 0;
            details.AddOrUpdate(TagIDs::ttOffsetSchema, TTiffDataType::tdSLong, 1, &notMoved);
        }
        FFixed.push_back({FMakerNotePos, FMakerNoteRoom, FMakerNote->GetBytes()});
        // What its offsets lead to outside it stays too, unless it went back
        // to where an earlier writer had taken it from.
        if (!home->Corrected && FData.GetMakerNoteBlocksOffset() == FMakerNotePos) {
            for (const auto& block : FData.GetMakerNoteBlocks()) {
                FFixed.push_back(
                    {block.Offset, static_cast<std::int64_t>(block.Bytes.size()), block.Bytes});
            }
        }
        std::ranges::sort(FFixed, {}, &TFixedArea::Start);
        // Remembered, so that the next save puts it at the same place.
        FMakerNote->SetOriginalDataOffset(FMakerNotePos);
        return;
    }
    if (FMovedOrigin.Tag == FMakerNote && FMovedOrigin.Offset >= TiffHeaderSize) {
        FMovedFrom = FMovedOrigin.Offset;
        details.AddOrUpdate(TagIDs::ttOffsetSchema, TTiffDataType::tdSLong, 1);
    }
}

void TExifBlockWriter::PrepareThumbnail() {
    FThumbnail = FData.ThumbnailBytesToWrite();
    if (FThumbnail.empty()) {
        PrepareStrips();
        if (FStrips == nullptr && DeclaresNoImage()) {
            // An IFD1 that says its thumbnail has a length of 0 is kept
            // as it is.
            Prepare(TExifSectionKind::esThumbnail, {TExifSectionKind::esThumbnail});
        }
        return;
    }
    TExtendableExifSection& thumbnail = Section(TExifSectionKind::esThumbnail);
    KeepOneCopy(thumbnail, TagIDs::ttJPEGInterchangeFormatLength);
    thumbnail.SetWordValue(TagIDs::ttCompression, 0, 6);
    thumbnail.SetLongWordValue(TagIDs::ttJPEGInterchangeFormatLength, 0,
                               static_cast<std::uint32_t>(FThumbnail.size()));
    Prepare(TExifSectionKind::esThumbnail, {TExifSectionKind::esThumbnail});
    Layout(TExifSectionKind::esThumbnail).DataSize += static_cast<std::int64_t>(FThumbnail.size());
}

bool TExifBlockWriter::DeclaresNoImage() {
    TExtendableExifSection& thumbnail = Section(TExifSectionKind::esThumbnail);
    const TExifTag* const length = thumbnail.Find(TagIDs::ttJPEGInterchangeFormatLength);
    return thumbnail.GetCount() > 0 && thumbnail.Find(TagIDs::ttStripOffsets) == nullptr &&
           length != nullptr && length->ReadLongWord(0, 1) == 0;
}

// An uncompressed thumbnail goes back as it came: IFD1 with its strips, one
// after another behind IFD1's data.
void TExifBlockWriter::PrepareStrips() {
    const auto& strips = FData.GetThumbnailStrips();
    TExtendableExifSection& thumbnail = Section(TExifSectionKind::esThumbnail);
    const TExifTag* const sizes = thumbnail.Find(TagIDs::ttStripByteCounts);
    if (strips.empty() || sizes == nullptr ||
        sizes->GetElementCount() != static_cast<std::int32_t>(strips.size())) {
        return;
    }
    FStrips = &strips;
    thumbnail.Remove({TagIDs::ttJPEGInterchangeFormat, TagIDs::ttJPEGInterchangeFormatLength});
    const auto count = static_cast<std::int32_t>(strips.size());
    thumbnail.AddOrUpdate(TagIDs::ttStripOffsets, TTiffDataType::tdLong, count);
    for (std::int32_t i = 0; i < count; ++i) {
        FStripsSize += Even(static_cast<std::int64_t>(strips[static_cast<std::size_t>(i)].size()));
        thumbnail.SetLongWordValue(
            TagIDs::ttStripByteCounts, i,
            static_cast<std::uint32_t>(strips[static_cast<std::size_t>(i)].size()));
    }
    Prepare(TExifSectionKind::esThumbnail, {});
    Layout(TExifSectionKind::esThumbnail).DataSize += FStripsSize;
}

void TExifBlockWriter::LayOut() {
    std::int64_t next = TiffHeaderSize;
    for (const TExifSectionKind kind : AllKinds) {
        TKindLayout& layout = Layout(kind);
        layout.Start = next;
        const std::int64_t size = layout.DirectorySize + layout.DataSize;
        // A directory that would overlap the maker note goes behind it.
        for (const TFixedArea& area : FFixed) {
            if (size != 0 && layout.Start + size > area.Start &&
                layout.Start < area.Start + area.Room) {
                layout.Start = Even(area.Start + area.Room);
            }
        }
        next = layout.Start + size;
        CheckedOffset(next);
    }
    for (const TExifSectionKind kind :
         {TExifSectionKind::esDetails, TExifSectionKind::esInterop, TExifSectionKind::esGPS}) {
        const TKindLayout& layout = Layout(kind);
        if (layout.DirectorySize != 0) {
            const TExifSectionKind owner = kind == TExifSectionKind::esInterop
                                               ? TExifSectionKind::esDetails
                                               : TExifSectionKind::esGeneral;
            Section(owner).SetLongWordValue(PointerTagOf(kind), 0, CheckedOffset(layout.Start));
        }
    }
    if (Layout(TExifSectionKind::esThumbnail).DirectorySize != 0 && FStrips == nullptr) {
        const TKindLayout& layout = Layout(TExifSectionKind::esThumbnail);
        Section(TExifSectionKind::esThumbnail)
            .SetLongWordValue(TagIDs::ttJPEGInterchangeFormat, 0,
                              CheckedOffset(layout.Start + layout.DirectorySize + layout.DataSize -
                                            static_cast<std::int64_t>(FThumbnail.size())));
    }
    if (FStrips != nullptr) {
        const TKindLayout& layout = Layout(TExifSectionKind::esThumbnail);
        std::int64_t at = layout.Start + layout.DirectorySize + layout.DataSize - FStripsSize;
        TExtendableExifSection& thumbnail = Section(TExifSectionKind::esThumbnail);
        for (std::size_t i = 0; i < FStrips->size(); ++i) {
            thumbnail.SetLongWordValue(TagIDs::ttStripOffsets, static_cast<std::int32_t>(i),
                                       CheckedOffset(at));
            at += Even(static_cast<std::int64_t>((*FStrips)[i].size()));
        }
    }
    if (FMovedFrom) {
        const TKindLayout& layout = Layout(TExifSectionKind::esDetails);
        const std::int64_t moved = DataOffsetOfMakerNote(layout.Start) - *FMovedFrom;
        TExtendableExifSection& details = Section(TExifSectionKind::esDetails);
        if (moved >= std::numeric_limits<std::int32_t>::min() &&
            moved <= std::numeric_limits<std::int32_t>::max()) {
            const auto value = static_cast<std::int32_t>(moved);
            details.AddOrUpdate(TagIDs::ttOffsetSchema, TTiffDataType::tdSLong, 1, &value);
        } else {
            details.Remove(TagIDs::ttOffsetSchema);
        }
    }
}

std::int64_t TExifBlockWriter::DataOffsetOfMakerNote(std::int64_t start) {
    TExtendableExifSection& details = Section(TExifSectionKind::esDetails);
    std::int64_t offset = start + EntrySize * details.GetCount() + 6;
    for (const TExifTag& tag : details) {
        if (&tag == FMakerNote) {
            return offset;
        }
        offset += OutOfLineSize(tag);
    }
    return offset;
}

void TExifBlockWriter::WriteDirectory(TStream& stream, std::int64_t base, TExifSectionKind kind) {
    const TKindLayout& layout = Layout(kind);
    TExtendableExifSection& section = Section(kind);
    const TEndianness endianness = FData.GetEndianness();
    const std::int64_t here = stream.GetPosition() - base;
    if (here < layout.Start) {
        WriteZeros(stream, layout.Start - here);
    } else {
        stream.SetPosition(base + layout.Start);
    }
    WriteWord(stream, static_cast<std::uint16_t>(section.GetCount()), endianness);
    std::int64_t dataOffset = layout.Start + layout.DirectorySize;
    for (const TExifTag& tag : section) {
        if (&tag == FMakerNote && FMakerNoteInPlace) {
            tag.WriteEntry(stream, endianness, CheckedOffset(FMakerNotePos));
            continue;
        }
        tag.WriteEntry(stream, endianness, CheckedOffset(dataOffset));
        dataOffset += OutOfLineSize(tag);
    }
    const TKindLayout& ifd1 = Layout(TExifSectionKind::esThumbnail);
    const bool linksIFD1 = kind == TExifSectionKind::esGeneral && ifd1.DirectorySize != 0;
    WriteLongWord(stream, linksIFD1 ? CheckedOffset(ifd1.Start) : 0, endianness);
    for (const TExifTag& tag : section) {
        if (&tag != FMakerNote || !FMakerNoteInPlace) {
            tag.WriteEntryData(stream, endianness);
            if (tag.GetDataSize() > 4) {
                WriteZeros(stream, OutOfLineSize(tag) - tag.GetDataSize());
            }
        }
    }
}

void TExifBlockWriter::Write(TStream& stream) {
    const std::int64_t base = stream.GetPosition();
    if (FData.GetRemovePaddingTagsOnSave()) {
        FData.RemovePaddingTags();
    }
    Prepare(TExifSectionKind::esInterop, {});
    Prepare(TExifSectionKind::esGPS, {});
    PlaceMakerNote();
    Prepare(TExifSectionKind::esDetails, {TExifSectionKind::esInterop});
    if (FMakerNoteInPlace) {
        Layout(TExifSectionKind::esDetails).DataSize -= OutOfLineSize(*FMakerNote);
    }
    PrepareThumbnail();
    Prepare(TExifSectionKind::esGeneral, {TExifSectionKind::esDetails, TExifSectionKind::esGPS});
    LayOut();

    WriteTiffFileHeader(stream, FData.GetEndianness(),
                        CheckedOffset(Layout(TExifSectionKind::esGeneral).Start));
    std::int64_t end = stream.GetPosition() - base;
    for (const TExifSectionKind kind : AllKinds) {
        if (Layout(kind).DirectorySize == 0) {
            continue;
        }
        WriteDirectory(stream, base, kind);
        if (kind == TExifSectionKind::esThumbnail) {
            stream.WriteBuffer(FThumbnail);
            if (FStrips != nullptr) {
                for (const auto& strip : *FStrips) {
                    stream.WriteBuffer(strip);
                    WriteZeros(stream, static_cast<std::int64_t>(strip.size() & 1));
                }
            }
        }
        end = std::max(end, stream.GetPosition() - base);
    }
    for (const TFixedArea& area : FFixed) {
        stream.SetPosition(base + end);
        if (end < area.Start) {
            WriteZeros(stream, area.Start - end);
        } else {
            stream.SetPosition(base + area.Start);
        }
        stream.WriteBuffer(area.Bytes);
        end = std::max(end, stream.GetPosition() - base);
    }
    stream.SetPosition(base + end);
}

void TExifData::SaveToStream(TStream& stream) {
    BeginUpdate();
    try {
        TExifBlockWriter(*this).Write(stream);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

} // namespace Kestrix::Exif
