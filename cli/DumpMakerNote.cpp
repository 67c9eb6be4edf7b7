// The maker note in the dump: read as the EXIF container reads it, so the
// listing shows the layout, byte order and entries the library works with.
#include "Dump.h"
#include "DumpCommon.h"
#include "DumpJson.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffTagIDs.h"

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// "TNikonType3MakerNote" -> "NikonType3".
std::string LayoutName(TExifMakerNoteClass type) {
    // Drops at most one leading 'T' and one trailing "MakerNote" (9 characters, the count passed
    // to remove_suffix); a class name with neither passes through unchanged.
    std::string_view name = type->GetClassName();
    if (name.starts_with('T')) {
        name.remove_prefix(1);
    }
    if (name.ends_with("MakerNote")) {
        name.remove_suffix(9);
    }
    return std::string(name);
}

// Wording for the text listing. doCustomFormat, and any value outside the listed cases, falls
// through to "not a directory".
std::string OffsetsText(TExifDataOffsetsType type) {
    switch (type) {
    case TExifDataOffsetsType::doFromExifStart:
        return "offsets count from the TIFF header";
    case TExifDataOffsetsType::doFromMakerNoteStart:
        return "offsets count from the maker note's first byte";
    case TExifDataOffsetsType::doFromIFDStart:
        return "offsets count from the TIFF header inside it";
    case TExifDataOffsetsType::doCustomFormat:
        break;
    }
    return "not a directory";
}

// The maker note of the TIFF structure at the stream's position, read as the
// EXIF container reads it; null when there is none or the structure is unreadable
// (the structure's listing tells why).
std::unique_ptr<TExifData> LoadMakerNote(TStream& stream, bool imageFile) {
    // A fresh container each call reads the TIFF block from the stream's current position. Any
    // exception only yields null, since the structure's own listing already reports the failure.
    auto exif = std::make_unique<TExifData>();
    try {
        exif->LoadTiffBlock(stream, imageFile);
    } catch (const std::exception&) {
        return nullptr;
    }
    // Callers dereference this same Find result without checking it again, so null must be
    // returned here whenever the tag is absent.
    if (exif->GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote) == nullptr) {
        return nullptr;
    }
    return exif;
}

// JSON counterpart of OffsetsText. Null for a custom format, so the caller leaves the member out
// instead of writing a placeholder.
const char* OffsetsKey(TExifDataOffsetsType type) {
    switch (type) {
    case TExifDataOffsetsType::doFromExifStart:
        return "tiff_header";
    case TExifDataOffsetsType::doFromMakerNoteStart:
        return "maker_note";
    case TExifDataOffsetsType::doFromIFDStart:
        return "inner_tiff_header";
    case TExifDataOffsetsType::doCustomFormat:
        break;
    }
    return nullptr;
}

} // namespace

// Writes one "maker_note" object into the open JSON object, or nothing at all when LoadMakerNote
// finds no maker note.
void DumpMakerNoteJson(TStream& stream, TJsonWriter& json, bool imageFile) {
    const std::unique_ptr<TExifData> exif = LoadMakerNote(stream, imageFile);
    if (!exif) {
        return;
    }
    // Cannot be null: LoadMakerNote has already returned null when the tag is missing.
    const TExifTag& tag = *exif->GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote);
    json.Key("maker_note").BeginObject();
    json.Member("offset", static_cast<std::int64_t>(tag.GetOriginalDataOffset64()))
        .Member("size", tag.GetDataSize());
    const TExifMakerNote& makerNote = exif->GetMakerNote();
    // An unrecognized note still gets its offset and size, but no layout, byte order, offsets or
    // tags, so readers must treat those members as optional.
    if (makerNote.GetClass() == MakerNoteClassOf<TUnrecognizedMakerNote>()) {
        json.EndObject();
        return;
    }
    json.Member("layout", LayoutName(makerNote.GetClass()))
        .Member("byte_order", makerNote.GetEndianness() == TEndianness::BigEndian ? "MM" : "II");
    if (const char* offsets = OffsetsKey(makerNote.GetDataOffsetsType())) {
        json.Member("offsets_from", offsets);
    }
    const TExifSection& tags = exif->GetSection(TExifSectionKind::esMakerNote);
    // The array is always written, and is empty when the section reports no load errors.
    json.Key("load_errors").BeginArray(true);
    for (const std::string& name : LoadErrorNames(tags.GetLoadErrors())) {
        json.String(name);
    }
    json.EndArray();
    json.Key("tags").BeginArray();
    // Each entry becomes one object. Its value members come from TiffValueJson only for a
    // well-formed entry; a malformed one gets an "error" member instead.
    for (const TExifTag& entry : tags) {
        json.BeginObject()
            .Member("id", static_cast<unsigned>(entry.GetID()))
            .Member("type", TiffTypeName(entry.GetDataType()))
            .Member("type_code", static_cast<unsigned>(entry.GetDataType()))
            .Member("count", entry.GetElementCount());
        if (entry.GetWellFormed()) {
            TiffValueJson(json, entry.GetDataType(), entry.GetBytes());
        } else {
            json.Member("error", "malformed entry");
        }
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// Text form: a header line giving size and offset, then the layout line, the entry count with load
// errors, and a table that uses the same column layout as the TIFF directory listing.
void DumpMakerNote(TStream& stream, std::ostream& out, int indent, bool imageFile) {
    const std::unique_ptr<TExifData> loaded = LoadMakerNote(stream, imageFile);
    if (!loaded) {
        return;
    }
    TExifData& exif = *loaded;
    const TExifTag* const tag =
        exif.GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote);
    out << Indent(indent)
        << Format("Maker note (tag 0x927C, %d bytes at offset %lld): ", tag->GetDataSize(),
                  static_cast<long long>(tag->GetOriginalDataOffset64()));
    const TExifMakerNote& makerNote = exif.GetMakerNote();
    const TExifSection& tags = exif.GetSection(TExifSectionKind::esMakerNote);
    // The header line is finished here with the reason, and no entries are listed for a note
    // without a known layout.
    if (makerNote.GetClass() == MakerNoteClassOf<TUnrecognizedMakerNote>()) {
        out << "no known layout, kept as it is\n";
        return;
    }
    out << LayoutName(makerNote.GetClass()) << " layout, "
        << (makerNote.GetEndianness() == TEndianness::BigEndian ? "big-endian (MM)"
                                                                : "little-endian (II)")
        << ", " << OffsetsText(makerNote.GetDataOffsetsType()) << '\n';
    out << Indent(indent + DumpIndentStep) << tags.GetCount()
        << " entries, load errors: " << LoadErrorsText(tags.GetLoadErrors()) << '\n';
    // No column header is printed for an empty section.
    if (tags.GetCount() == 0) {
        return;
    }
    out << Indent(indent + DumpIndentStep) << "tag     type          count  value\n";
    for (const TExifTag& entry : tags) {
        // The widths match the column header above: the ID as four hex digits, the type padded to
        // 9 characters, and the count right-aligned in 9.
        out << Indent(indent + DumpIndentStep)
            << Format("0x%04X  %-9s  %9d  ", static_cast<unsigned>(entry.GetID()),
                      TiffTypeName(entry.GetDataType()), entry.GetElementCount());
        if (!entry.GetWellFormed()) {
            out << "(malformed entry)\n";
            continue;
        }
        // TiffValueText picks the rendering by data type, and gives the IPTC and XMP tag IDs short
        // labels instead of their bytes.
        out << TiffValueText(entry.GetID(), entry.GetDataType(), entry.GetBytes()) << '\n';
    }
}

} // namespace Pictavo::Cli
