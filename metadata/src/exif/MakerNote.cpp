// Reading a maker note's directory, and the type information that drives it.
#include "kestrix/exif/MakerNote.h"

#include "kestrix/exif/ExifErrors.h"
#include "kestrix/platform/Streams.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"

namespace Kestrix::Exif {

namespace {

TEndianness Flipped(TEndianness endianness) {
    return endianness == TEndianness::BigEndian ? TEndianness::SmallEndian : TEndianness::BigEndian;
}

// A first reading stands when it found tags and its errors, if any, do not
// suggest the wrong byte order: a bad data offset is typical of damage, and a
// few tags read in the wrong order are unlikely.
bool FirstReadingStands(const TExifSection& tags) {
    const TMetadataLoadErrors errors = tags.GetLoadErrors();
    return tags.GetCount() > 0 &&
           (errors.Empty() || errors.Contains(TMetadataLoadError::leBadOffset) ||
            tags.GetCount() >= 3);
}

TExifTag* MakerNoteTagOf(const TExifSection& section) {
    TExifSectionOwner* const owner = section.GetOwner();
    if (owner == nullptr) {
        return nullptr;
    }
    return owner->GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote);
}

// The signed value of the offset schema tag of the container's details
// section: how far a previous writer moved the maker note.
std::int64_t OffsetSchemaOf(const TExifSection& section) {
    TExifSectionOwner* const owner = section.GetOwner();
    if (owner == nullptr) {
        return 0;
    }
    return owner->GetSection(TExifSectionKind::esDetails)
        .GetLongIntValue(TagIDs::ttOffsetSchema, 0, 0);
}

} // namespace

bool TExifMakerNote::TestFormat(const TExifTag&, std::int32_t&) {
    return false;
}

void TExifMakerNote::AdjustIFDInfo(const TExifTag&, TEndianness&, TExifDataOffsetsType&) {}

void TExifMakerNote::Parse(const TExifTag& sourceTag, const TMakerNoteFormat& format) {
    FDataOffsetsType = format.DataOffsetsType;
    FEndianness = format.Endianness;
    // Stream base B and the offset X added to every stored data offset: a
    // stored offset v points to byte B + v + X of the maker note.
    std::int64_t base = 0;
    std::int64_t internalOffset = 0;
    switch (format.DataOffsetsType) {
    case TExifDataOffsetsType::doFromExifStart:
        base = -sourceTag.GetOriginalDataOffset64();
        internalOffset = OffsetSchemaOf(FTags);
        break;
    case TExifDataOffsetsType::doFromMakerNoteStart:
        // Counted from the maker note itself, these offsets stay right
        // wherever a writer moved the maker note.
        break;
    case TExifDataOffsetsType::doFromIFDStart:
        base = format.HeaderSize;
        internalOffset = -8;
        break;
    case TExifDataOffsetsType::doCustomFormat:
        return;
    }
    // The stream shows the maker note's bytes only, so no entry can reach data
    // outside it.
    TUserMemoryStream stream(sourceTag.GetBytes());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto directory =
            ParseDirectoryAt(stream, FEndianness, base, format.HeaderSize - base, internalOffset);
        FTags.Load(*directory, false);
        if (attempt == 0) {
            if (FirstReadingStands(FTags)) {
                return;
            }
            FEndianness = Flipped(FEndianness);
        }
    }
    if (!FTags.GetLoadErrors().Empty()) {
        FTags.Clear();
    }
    if (FTags.GetCount() == 0) {
        FTags.SetLoadErrors({TMetadataLoadError::leBadOffset});
    }
}

bool TExifMakerNoteClassInfo::FormatIsOK(const TExifTag& sourceTag) const {
    std::int32_t headerSize = 0;
    return sourceTag.GetDataType() == TTiffDataType::tdUndefined &&
           sourceTag.GetElementCount() > 1 && TestFormat(sourceTag, headerSize);
}

bool TExifMakerNoteClassInfo::TryGetFormat(const TExifTag& sourceTag, TEndianness endianness,
                                           TMakerNoteFormat& format) const {
    std::int32_t headerSize = 0;
    if (!FParses || !TestFormat(sourceTag, headerSize)) {
        return false;
    }
    format.HeaderSize = headerSize;
    format.Endianness = endianness;
    format.DataOffsetsType = TExifDataOffsetsType::doFromExifStart;
    FAdjustIFDInfo(sourceTag, format.Endianness, format.DataOffsetsType);
    return true;
}

std::unique_ptr<TExifMakerNote> TExifMakerNoteClassInfo::Create(TExifSection& section) const {
    std::unique_ptr<TExifMakerNote> result = FConstruct(section);
    if (!FParses) {
        return result;
    }
    const TExifTag* const sourceTag = MakerNoteTagOf(section);
    TExifSectionOwner* const owner = section.GetOwner();
    TMakerNoteFormat format;
    if (sourceTag == nullptr || !TryGetFormat(*sourceTag, owner->GetEndianness(), format)) {
        throw EInvalidMakerNoteFormat();
    }
    result->Parse(*sourceTag, format);
    return result;
}

std::unique_ptr<TExifMakerNote>
TExifMakerNoteClassInfo::Create(TExifSection& section, const TExifTag& sourceTag,
                                const TMakerNoteFormat& format) const {
    std::unique_ptr<TExifMakerNote> result = FConstruct(section);
    if (FParses) {
        result->Parse(sourceTag, format);
    }
    return result;
}

} // namespace Kestrix::Exif
